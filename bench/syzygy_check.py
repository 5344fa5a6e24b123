#!/usr/bin/env python3
"""Tavik's play with Syzygy tablebases, checked against Debian's fathom and
stockfish (a few minutes; not part of CI):

  positions  random 3- and 4-piece positions (wins, draws and losses for the
             side to move, some with en-passant rights), each searched at
             go movetime 100; fathom must not find the played move worse than
             the position's result;
  games      won KQvK, KRvK, KPvK and KBNvK positions played out against
             stockfish given the same tables; each must end in Tavik's mate
             before the 50-move rule draws;
  nps        nodes per second in middlegames with the tables set and without,
             the runs interleaved; within 2 % of each other.

    bench/syzygy_check.py [--tavik build/tavik] [--tables tests/data/syzygy]
                          [--positions 200] [--games 2] [--nps 3] [--seed 1]

--positions 0, --games 0 or --nps 0 skip a part. The tables of
tests/data/syzygy cover the pawn endings and KBNvK; give the whole 3- and
4-piece set with --tables for more kinds of positions.
"""
import argparse
import collections
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syzygy_oracle as oracle  # noqa: E402

STOCKFISH = "/usr/games/stockfish"


class Uci:
    """A UCI engine behind pipes."""

    def __init__(self, command, options=()):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.replies = []
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.sync()

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def sync(self):
        """The lines before the answer to isready."""
        self.send("isready")
        self.replies = self.until("readyok")[:-1]
        return self.replies

    def best_move(self, fen, moves, go):
        self.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
        self.send(go)
        lines = self.until("bestmove")
        return lines[-1].split()[1], lines

    def fen_after(self, fen, moves):
        """Tavik as the referee: the FEN after the moves (its debug command)."""
        self.send("position fen %s moves %s" % (fen, " ".join(moves)))
        self.send("printposition")
        for line in self.sync():
            if line.startswith("#   FEN: "):
                return line[len("#   FEN: "):]
        raise RuntimeError("no FEN")

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=5)
        except Exception:
            self.p.kill()


def result_of(answer):
    """Side to move's result on the 5-step scale; a position without moves is
    mate (fathom says "Win" for the side that mated) or stalemate."""
    if not (answer["win"] or answer["draw"] or answer["loss"]):
        return -2 if answer["wdl"] == "Win" else 0
    return oracle.WDL_ORDER[answer["wdl"]]


def bucket(wdl):
    return "win" if wdl > 0 else "loss" if wdl < 0 else "draw"


def sample_positions(count, tables, rng):
    """count positions, a fifth of them with en-passant rights (when pawn
    endings are in the tables), each part spread evenly over wins, draws and
    losses as far as a few thousand tries find them."""
    materials = sorted(f[:-5] for f in os.listdir(tables) if f.endswith(".rtbw"))
    pawn_pairs = [m for m in materials if "P" in m.split("v")[0] and "P" in m.split("v")[1]]
    with_ep = count // 5 if pawn_pairs else 0
    chosen = []
    for ep, n in ((True, with_ep), (False, count - with_ep)):
        want = {"win": (n + 2) // 3, "draw": (n + 1) // 3, "loss": n // 3}
        tries, taken = 0, 0
        while taken < n:
            tries += 1
            fen = oracle.random_position(rng.choice(pawn_pairs if ep else materials), rng, ep)
            if not fen:
                continue
            answer = oracle.fathom(fen, tables)
            if not answer or not (answer["win"] or answer["draw"] or answer["loss"]):
                continue
            wdl = result_of(answer)
            if want[bucket(wdl)] <= 0 and tries < 5000:
                continue
            want[bucket(wdl)] -= 1
            taken += 1
            chosen.append((fen, wdl, ep))
    return chosen


def check_positions(args, rng):
    tavik = Uci([args.tavik], [("SyzygyPath", os.path.abspath(args.tables))])
    print(tavik.replies[0] if tavik.replies else "(no reply to SyzygyPath)")
    counts = collections.Counter()
    worse, unchecked = [], 0
    for fen, wdl, ep in sample_positions(args.positions, args.tables, rng):
        tavik.send("ucinewgame")
        move, _ = tavik.best_move(fen, [], "go movetime 100")
        child = tavik.fen_after(fen, [move])
        answer = oracle.fathom(child, args.tables)
        counts[(bucket(wdl), ep)] += 1
        if not answer:  # a table the position after the move needs is not in the set
            unchecked += 1
            continue
        after = -result_of(answer)
        if after < wdl:
            worse.append("%s: %s changes %d to %d" % (fen, move, wdl, after))
    tavik.close()
    total = sum(counts.values())
    parts = ", ".join("%d %s%s" % (n, b, " with en passant" if ep else "") for (b, ep), n in sorted(counts.items()))
    print("positions: %d (%s); moves that change the result for the worse: %d%s" % (
        total, parts, len(worse), "; %d not checkable with these tables" % unchecked if unchecked else ""))
    for w in worse:
        print("  " + w)
    return not worse


def won_position(material, rng, tables, longest_of):
    """A position of material with white to move and winning: the longest
    distance to zeroing among longest_of random ones."""
    best = None
    while longest_of > 0:
        fen = oracle.random_position(material, rng)
        if not fen or " w " not in fen or not any(c in fen.split()[0] for c in "QRBNP"):
            continue
        answer = oracle.fathom(fen, tables)
        if not answer or answer["wdl"] != "Win":
            continue
        longest_of -= 1
        if not best or answer["dtz"] > best[1]:
            best = (fen, answer["dtz"])
    return best[0]


def insufficient(fen):
    pieces = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not pieces or (len(pieces) == 1 and pieces[0] in "BNbn")


def play(start, tavik, stockfish, referee, movetime, tables):
    """Tavik (white, to move) against stockfish from start: the result, the
    moves played and the highest half-move clock reached."""
    moves, seen, fen, peak = [], collections.Counter(), start, 0
    while True:
        seen[" ".join(fen.split()[:4])] += 1
        answer = oracle.fathom(fen, tables) if not insufficient(fen) else None
        if answer and not (answer["win"] or answer["draw"] or answer["loss"]):
            return ("1-0" if fen.split()[1] == "b" else "0-1") if answer["wdl"] == "Win" else "stalemate", moves, peak
        clock = int(fen.split()[4])
        peak = max(peak, clock)
        if clock >= 100:
            return "50-move draw", moves, peak
        if seen[" ".join(fen.split()[:4])] >= 3:
            return "repetition", moves, peak
        if insufficient(fen):
            return "insufficient", moves, peak
        engine = tavik if fen.split()[1] == "w" else stockfish
        move, _ = engine.best_move(start, moves, "go movetime %d" % movetime)
        moves.append(move)
        fen = referee.fen_after(start, moves)


def check_games(args, rng):
    tables = os.path.abspath(args.tables)
    tavik = Uci([args.tavik], [("SyzygyPath", tables)])
    stockfish = Uci([STOCKFISH], [("SyzygyPath", tables), ("Threads", 1), ("Hash", 64)])
    referee = Uci([args.tavik])
    ok = True
    for material in ("KQvK", "KRvK", "KPvK", "KBNvK"):
        for g in range(args.games):
            start = won_position(material, rng, args.tables, 1 if g % 2 == 0 else 200)
            dtz = oracle.fathom(start, args.tables)["dtz"]
            for e in (tavik, stockfish):
                e.send("ucinewgame")
            result, moves, peak = play(start, tavik, stockfish, referee, 100, args.tables)
            won = result == "1-0"
            ok &= won
            print("%-6s %-40s DTZ %3d: %-12s after %3d moves, half-move clock at most %d%s" % (
                material, start, dtz, result, (len(moves) + 1) // 2, peak, "" if won else "  FAILED"))
    for e in (tavik, stockfish, referee):
        e.close()
    return ok


MIDDLEGAMES = [
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 2 8",
    "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 1 10",
    "2r2rk1/pp1qbppp/2n1pn2/3p4/3P4/2NBPN2/PP1Q1PPP/2R2RK1 w - - 4 14",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
]


def check_nps(args):
    """Two engines side by side, one with the tables set, fresh processes for
    every round (a process's table memory, huge pages or not, moves its speed
    by several per cent); each middlegame is searched by both in turn, the
    order alternating, so that the load of the machine falls on both alike.
    The median of the per-search ratios is the figure."""
    tables = os.path.abspath(args.tables)
    totals = {False: [0, 0], True: [0, 0]}
    ratios = []
    for r in range(args.nps):
        engines = {False: Uci([args.tavik], [("Hash", 16)]),
                   True: Uci([args.tavik], [("Hash", 16), ("SyzygyPath", tables)])}
        for i, fen in enumerate(MIDDLEGAMES):
            nps = {}
            for with_tables in ((False, True) if (r + i) % 2 == 0 else (True, False)):
                e = engines[with_tables]
                e.send("ucinewgame")
                e.sync()
                _, lines = e.best_move(fen, [], "go depth %d" % args.depth)
                last = [l for l in lines if l.startswith("info depth %d " % args.depth) and " nps " in l][-1]
                words = last.split()
                nodes, ms = int(words[words.index("nodes") + 1]), int(words[words.index("time") + 1])
                totals[with_tables][0] += nodes
                totals[with_tables][1] += ms
                nps[with_tables] = nodes / max(ms, 1)
            ratios.append(nps[True] / nps[False])
        for e in engines.values():
            e.close()
    ratios.sort()
    middle = len(ratios) // 2
    median = ratios[middle] if len(ratios) % 2 else (ratios[middle - 1] + ratios[middle]) / 2
    overall = {k: v[0] * 1000.0 / max(v[1], 1) for k, v in totals.items()}
    # The hash keys are drawn afresh in every process, so node counts differ
    # a little between the two engines; the speeds are compared.
    print("nps without tables %.0f, with tables %.0f (%d and %d nodes); with/without per search: median %.4f, "
          "range %.4f to %.4f (%d pairs, %d rounds)" % (overall[False], overall[True], totals[False][0],
                                                       totals[True][0], median, ratios[0], ratios[-1], len(ratios),
                                                       args.nps))
    return abs(median - 1) <= 0.02


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tavik", default="build/tavik")
    ap.add_argument("--tables", default="tests/data/syzygy")
    ap.add_argument("--positions", type=int, default=200)
    ap.add_argument("--games", type=int, default=2, help="games per ending")
    ap.add_argument("--nps", type=int, default=6, help="rounds of fresh engine pairs")
    ap.add_argument("--depth", type=int, default=12, help="depth of the nps searches")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    ok = True
    if args.positions:
        ok &= check_positions(args, rng)
    if args.games:
        ok &= check_games(args, rng)
    if args.nps:
        ok &= check_nps(args)
    print("all checks passed" if ok else "CHECKS FAILED")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
