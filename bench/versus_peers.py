#!/usr/bin/env python3
"""Tavik against Debian's peer engines, side by side in one run.

Perft: Tavik and stockfish ("go perft") on five positions, each timed as a
whole process (start-up, table set-up and exit included, all input given at
once) and as command to answer (from sending the perft command to the line
with the node count, the engine started and ready beforehand). Runs are
interleaved (Tavik, stockfish, Tavik, ...) and the median of the rounds is
taken; the node counts are checked against tests/data/perft.epd.

Search speed: nodes per second at "go movetime" on ten positions (opening,
middlegame, endgame) for Tavik, glaurung and stockfish with one thread and
toga2, all with the same Hash, the engines taking turns per position in a
rotating order. An engine's speed is its last reported node count divided by
the time reported on the same line.

Start-up: Tavik's time to "uciok" and to "readyok" after a Hash of 1024 MB.

The machine may be shared: only the ratios of one run mean something.

usage: bench/versus_peers.py TAVIK [--rounds N] [--movetime MS] [--hash MB]
                             [--perft-only | --nps-only]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EPD = os.path.join(ROOT, "tests", "data", "perft.epd")

STOCKFISH = "/usr/games/stockfish"
PEERS = {  # name: (binary, options to set besides Hash)
    "glaurung": ("/usr/games/glaurung", [("Threads", "1")]),
    "toga2": ("/usr/games/toga2", []),
    "stockfish": (STOCKFISH, [("Threads", "1")]),
}

# (perft.epd id, depth, count when the file stops short of that depth)
PERFT_CASES = [
    ("startpos", 6, 119060324),
    ("kiwipete", 5, 193690690),
    ("perft-pos3", 6, None),
    ("perft-pos4", 5, None),
    ("c960-mid-castle", 5, None),
]

NPS_POSITIONS = [
    ("opening: start", "startpos"),
    ("opening: 1.e4 e5 2.Nf3 Nc6", "fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"),
    ("opening: Sicilian", "fen rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6"),
    ("middlegame: kiwipete", "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("middlegame: Italian", "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"),
    ("middlegame: Dragon", "fen 2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 6 11"),
    ("middlegame: Scheveningen", "fen r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 14"),
    ("endgame: rook and pawns", "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"),
    ("endgame: rooks", "fen 8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 1"),
    ("endgame: queens", "fen 1q6/5pk1/6p1/7p/7P/6P1/3Q1PK1/8 w - - 0 1"),
]


def read_epd():
    cases = {}
    with open(EPD) as f:
        for line in f:
            fields = [x.strip() for x in line.split(";")]
            if len(fields) < 2:
                continue
            info = {"fen": fields[0], "chess960": False, "counts": {}}
            name = None
            for field in fields[1:]:
                if field.startswith("id "):
                    name = field[3:]
                elif field == "chess960":
                    info["chess960"] = True
                elif field.startswith("D"):
                    depth, count = field[1:].split()
                    info["counts"][int(depth)] = int(count)
            if name:
                cases[name] = info
    return cases


def commands_for(engine, fen, chess960, depth):
    """Set-up lines and the perft line for tavik or stockfish."""
    setup = ["uci"]
    if chess960:
        setup.append("setoption name UCI_Chess960 value true")
    setup.append("position fen " + fen)
    perft = ("perft %d" if engine == "tavik" else "go perft %d") % depth
    return setup, perft


def nodes_in(engine, line):
    prefix = "# Nodes: " if engine == "tavik" else "Nodes searched: "
    if line.startswith(prefix):
        return int(line[len(prefix):].split()[0])
    return None


def whole_process(engine, binary, fen, chess960, depth):
    setup, perft = commands_for(engine, fen, chess960, depth)
    text = "\n".join(setup + [perft, "quit"]) + "\n"
    start = time.perf_counter()
    out = subprocess.run([binary], input=text, capture_output=True, text=True, check=True).stdout
    elapsed = time.perf_counter() - start
    nodes = None
    for line in out.splitlines():
        nodes = nodes_in(engine, line) or nodes
    return elapsed, nodes


class Engine:
    """A running engine read line by line."""

    def __init__(self, binary):
        self.p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, predicate):
        for line in self.p.stdout:
            line = line.rstrip("\n")
            if predicate(line):
                return line
        raise RuntimeError("engine output ended early")

    def close(self):
        try:
            self.send("quit")
            self.p.stdin.close()
        except BrokenPipeError:
            pass
        self.p.wait(timeout=30)


def command_to_answer(engine, binary, fen, chess960, depth):
    setup, perft = commands_for(engine, fen, chess960, depth)
    e = Engine(binary)
    e.send(setup[0])
    e.until(lambda l: l == "uciok")
    for line in setup[1:]:
        e.send(line)
    e.send("isready")
    e.until(lambda l: l == "readyok")
    start = time.perf_counter()
    e.send(perft)
    line = e.until(lambda l: nodes_in(engine, l) is not None)
    elapsed = time.perf_counter() - start
    e.close()
    return elapsed, nodes_in(engine, line)


def run_perft(tavik, rounds):
    epd = read_epd()
    print("== perft: tavik against stockfish (%s), median of %d interleaved rounds" % (STOCKFISH, rounds))
    print("%-16s %5s %10s  %9s %9s %6s  %9s %9s %6s" % (
        "position", "depth", "nodes", "tavik s", "sf s", "ratio", "tavik s", "sf s", "ratio"))
    print("%-16s %5s %10s  %-26s  %-26s" % ("", "", "", "  whole process", "  command to answer"))
    worst_whole = None
    for name, depth, known in PERFT_CASES:
        case = epd[name]
        expected = case["counts"].get(depth, known)
        times = {(m, eng): [] for m in ("whole", "answer") for eng in ("tavik", "stockfish")}
        for r in range(rounds):
            for mode, run in (("whole", whole_process), ("answer", command_to_answer)):
                order = ("tavik", "stockfish") if r % 2 == 0 else ("stockfish", "tavik")
                for eng in order:
                    binary = tavik if eng == "tavik" else STOCKFISH
                    elapsed, nodes = run(eng, binary, case["fen"], case["chess960"], depth)
                    if nodes != expected:
                        sys.exit("%s: %s counted %s nodes, %d expected" % (name, eng, nodes, expected))
                    times[(mode, eng)].append(elapsed)
        med = {k: statistics.median(v) for k, v in times.items()}
        whole = med[("whole", "stockfish")] / med[("whole", "tavik")]
        answer = med[("answer", "stockfish")] / med[("answer", "tavik")]
        worst_whole = whole if worst_whole is None else min(worst_whole, whole)
        print("%-16s %5d %10d  %9.3f %9.3f %5.2fx  %9.3f %9.3f %5.2fx" % (
            name, depth, expected, med[("whole", "tavik")], med[("whole", "stockfish")], whole,
            med[("answer", "tavik")], med[("answer", "stockfish")], answer))
    print("lowest whole-process ratio (stockfish time / tavik time): %.2fx" % worst_whole)
    print()


def search_nps(binary, options, hash_mb, position, movetime):
    e = Engine(binary)
    e.send("uci")
    e.until(lambda l: l == "uciok")
    e.send("setoption name Hash value %d" % hash_mb)
    for name, value in options:
        e.send("setoption name %s value %s" % (name, value))
    e.send("ucinewgame")
    e.send("position " + position)
    e.send("isready")
    e.until(lambda l: l == "readyok")
    e.send("go movetime %d" % movetime)
    best = (0, 0)
    for line in e.p.stdout:
        words = line.split()
        if words and words[0] == "bestmove":
            break
        if words and words[0] == "info" and "nodes" in words and "time" in words:
            nodes = int(words[words.index("nodes") + 1])
            ms = int(words[words.index("time") + 1])
            if ms > 0 and nodes >= best[0]:
                best = (nodes, ms)
    e.close()
    return best[0] * 1000.0 / best[1] if best[1] else 0.0


def run_nps(tavik, movetime, hash_mb):
    engines = [("tavik", tavik, [])] + [(n, b, o) for n, (b, o) in PEERS.items()]
    print("== search: nodes per second at go movetime %d, Hash %d MB, one thread" % (movetime, hash_mb))
    print("%-26s %10s %10s %10s %10s  %8s %8s %8s" % (
        "position", "tavik", "glaurung", "toga2", "stockfish", "/glaur.", "/toga2", "/stockf."))
    ratios = {n: [] for n, _, _ in engines[1:]}
    for i, (label, position) in enumerate(NPS_POSITIONS):
        nps = {}
        k = i % len(engines)
        for name, binary, options in engines[k:] + engines[:k]:
            nps[name] = search_nps(binary, options, hash_mb, position, movetime)
        for name in ratios:
            ratios[name].append(nps["tavik"] / nps[name] if nps[name] else float("nan"))
        print("%-26s %10.0f %10.0f %10.0f %10.0f  %7.2fx %7.2fx %7.2fx" % (
            label, nps["tavik"], nps["glaurung"], nps["toga2"], nps["stockfish"],
            ratios["glaurung"][-1], ratios["toga2"][-1], ratios["stockfish"][-1]))
    print("median ratio tavik / peer:  glaurung %.2fx  toga2 %.2fx  stockfish %.2fx" % (
        statistics.median(ratios["glaurung"]), statistics.median(ratios["toga2"]),
        statistics.median(ratios["stockfish"])))
    print()


def run_startup(tavik, rounds=5):
    """Time to "uciok", and from "setoption name Hash value 1024" to "readyok"."""
    uciok, ready = [], []
    for _ in range(rounds):
        e = Engine(tavik)
        start = time.perf_counter()
        e.send("uci")
        e.until(lambda l: l == "uciok")
        mid = time.perf_counter()
        e.send("setoption name Hash value 1024")
        e.send("isready")
        e.until(lambda l: l == "readyok")
        end = time.perf_counter()
        e.close()
        uciok.append(mid - start)
        ready.append(end - mid)
    print("== start-up of tavik, median of %d: uciok %.1f ms (process start included), "
          "readyok after Hash 1024 MB %.0f ms" % (rounds, 1000 * statistics.median(uciok),
                                                  1000 * statistics.median(ready)))
    print()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("tavik", help="the Tavik binary")
    ap.add_argument("--rounds", type=int, default=3, help="perft rounds per position (default 3)")
    ap.add_argument("--movetime", type=int, default=3000, help="search time in ms (default 3000)")
    ap.add_argument("--hash", type=int, default=128, help="Hash in MB for every engine (default 128)")
    group = ap.add_mutually_exclusive_group()
    group.add_argument("--perft-only", action="store_true")
    group.add_argument("--nps-only", action="store_true")
    args = ap.parse_args()
    for binary in [args.tavik] + [b for b, _ in PEERS.values()]:
        if not os.access(binary, os.X_OK):
            sys.exit("not executable: %s (the peers are Debian's stockfish, glaurung and toga2)" % binary)
    print("tavik: %s" % os.path.abspath(args.tavik))
    print("started %s on %s" % (time.strftime("%Y-%m-%d %H:%M:%S"), os.uname().nodename))
    print()
    if not args.nps_only:
        run_startup(args.tavik)
        run_perft(args.tavik, args.rounds)
    if not args.perft_only:
        run_nps(args.tavik, args.movetime, args.hash)


if __name__ == "__main__":
    main()
