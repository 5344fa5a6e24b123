#!/usr/bin/env python3
"""Damaged-table fuzzing: mutates one table file at a time (random bytes
anywhere or in the header, zeroed ranges, truncations, a random tail,
everything random after the header, another table under the name, and the
damage found in use: zeroed after 64 bytes, bytes 36-37 ff ff, a symbol
index past its table, cut to 144 bytes, the last 40 % random), starts
the engine on the sound tables with the mutant in its file's place, and
searches positions of that table's material. Counts per mutant:

  death    the engine ended other than by "quit" with status 0
  hang     no readyok or bestmove within --timeout seconds
  misled   the file was not caught and a bestmove changes fathom's result
           (on the sound tables) for the worse
  weaker   the same, but the file was caught: the search played without
           that table and erred by itself
  caught   the engine named the file as damaged at loading, and played well
  unseen   not caught, and fathom on the mutant answers --probes random
           positions of its material as on the sound tables (the damage
           lies where no sample reached)
  live     not caught, and fathom on the mutant answers one of those
           positions otherwise (or fails); the searched positions came out
           right all the same

    bench/syzygy_fuzz.py [--tavik build/tavik] [--mutants 1000] [--jobs 3] [--seed 1]
"""
import argparse
import collections
import concurrent.futures
import os
import random
import select
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syzygy_oracle as oracle  # noqa: E402
from syzygy_check import result_of  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class Engine:
    def __init__(self, command, timeout):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.timeout = timeout
        self.buffer = b""

    def send(self, line):
        try:
            self.p.stdin.write((line + "\n").encode())
            self.p.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def until(self, prefix):
        """The lines up to one starting with prefix; "hang" or "death" instead."""
        lines = []
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                lines.append(line.decode(errors="replace"))
                if lines[-1].startswith(prefix):
                    return lines
            ready, _, _ = select.select([self.p.stdout], [], [], self.timeout)
            if not ready:
                return "hang"
            data = os.read(self.p.stdout.fileno(), 65536)
            if not data:
                return "death"
            self.buffer += data

    def quit(self):
        self.send("quit")
        try:
            return self.p.wait(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()
            return "hang"


def fathom_text(fen, tables):
    """fathom's whole answer for fen, or its failure (a mutant may kill or hang it)."""
    try:
        run = subprocess.run([oracle.FATHOM, "--path=" + tables, fen], capture_output=True, timeout=10)
        return run.returncode, run.stdout
    except subprocess.TimeoutExpired:
        return "hang"


def mutate(data, kind, rng, others):
    d = bytearray(data)
    n = len(d)
    if kind == "bytes":
        for _ in range(rng.randint(1, 4)):
            d[rng.randrange(n)] = rng.randrange(256)
    elif kind == "header":
        for _ in range(rng.randint(1, 3)):
            d[rng.randrange(min(n, 128))] = rng.randrange(256)
    elif kind == "zero":
        a, b = sorted(rng.sample(range(n + 1), 2))
        d[a:b] = bytes(b - a)
    elif kind == "truncate":
        length = rng.randrange(n)
        if rng.random() < 0.5:
            length = max(16, length - (length % 64) + 16) if length >= 16 else length
        del d[length:]
    elif kind == "tail":
        a = int(n * rng.uniform(0.3, 0.99))
        d[a:] = bytes(rng.randrange(256) for _ in range(n - a))
    elif kind == "random64":
        d[64:] = bytes(rng.randrange(256) for _ in range(max(0, n - 64)))
    elif kind == "other":
        d = bytearray(rng.choice(others))
    # The damage found in use: an interrupted download into a preallocated
    # file, two bytes of the symbol count, a symbol index past its table, a
    # file cut to 144 bytes, its last 40 % random.
    elif kind == "zero64":
        d[64:] = bytes(max(0, n - 64))
    elif kind == "count":
        d[36:38] = b"\xff\xff"
    elif kind == "symbol":
        d[38:41] = b"\xfe\xff\x7f"
    elif kind == "cut144":
        del d[144:]
    elif kind == "last40":
        a = n * 6 // 10
        d[a:] = bytes(rng.randrange(256) for _ in range(n - a))
    return bytes(d)


KINDS = ["bytes", "bytes", "bytes", "header", "header", "zero", "truncate", "tail", "random64", "other",
         "zero64", "count", "symbol", "cut144", "last40"]


def run_mutant(job):
    args, index, name, kind, seed, positions = job
    rng = random.Random(seed)
    sound_dir = os.path.abspath(args.tables)
    files = sorted(f for f in os.listdir(sound_dir) if f.endswith((".rtbw", ".rtbz")))
    data = open(os.path.join(sound_dir, name), "rb").read()
    others = [open(os.path.join(sound_dir, f), "rb").read() for f in files if f != name and f[-5:] == name[-5:]]
    mutant = data
    for _ in range(20):
        mutant = mutate(data, kind, rng, others)
        if mutant != data:
            break
    else:
        return kind, name, "same", ""  # (an 80-byte file cut to 144 bytes)
    folder = tempfile.mkdtemp(prefix="tavik-fuzz-")
    try:
        for f in files:
            if f != name:
                os.symlink(os.path.join(sound_dir, f), os.path.join(folder, f))
        with open(os.path.join(folder, name), "wb") as out:
            out.write(mutant)
        e = Engine([args.tavik], args.timeout)
        e.send("uci")
        e.send("setoption name Hash value 1")
        e.send("setoption name SyzygyPath value " + folder)
        e.send("isready")
        lines = e.until("readyok")
        if isinstance(lines, str):
            e.p.kill()
            e.p.wait()
            return kind, name, lines, ""
        caught = any(line.startswith("info string Error: damaged Syzygy table") and name in line for line in lines)
        for fen, wdl in positions:
            e.send("ucinewgame")
            e.send("position fen " + fen)
            e.send(args.go)
            lines = e.until("bestmove")
            if isinstance(lines, str):
                e.p.kill()
                e.p.wait()
                return kind, name, lines, fen
            move = lines[-1].split()[1]
            e.send("position fen %s moves %s" % (fen, move))
            e.send("printposition")
            e.send("isready")
            lines = e.until("readyok")
            if isinstance(lines, str):
                e.p.kill()
                e.p.wait()
                return kind, name, lines, fen
            after = [line[len("#   FEN: "):] for line in lines if line.startswith("#   FEN: ")]
            answer = oracle.fathom(after[0], sound_dir) if after else None
            if answer is not None and -result_of(answer) < wdl:
                e.quit()
                return kind, name, "weaker" if caught else "misled", "%s %s" % (fen, move)
        status = e.quit()
        if status != 0:
            return kind, name, "hang" if status == "hang" else "death", "exit %s" % status
        if caught:
            return kind, name, "caught", ""
        for _ in range(args.probes):
            fen = None
            while not fen:
                fen = oracle.random_position(name[:-5], rng)
            if fathom_text(fen, folder) != fathom_text(fen, sound_dir):
                return kind, name, "live", fen
        return kind, name, "unseen", ""
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tavik", default=os.path.join(HERE, "..", "build", "tavik"))
    ap.add_argument("--tables", default=os.path.join(HERE, "..", "tests", "data", "syzygy"))
    ap.add_argument("--mutants", type=int, default=1000)
    ap.add_argument("--positions", type=int, default=2, help="positions searched per mutant")
    ap.add_argument("--go", default="go depth 3")
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--probes", type=int, default=20, help="fathom probes of an uncaught mutant")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    files = sorted(f for f in os.listdir(args.tables) if f.endswith((".rtbw", ".rtbz")))
    # Positions of each material that the sound tables cover, with their result.
    pool = {}
    for f in files:
        material = f[:-5]
        if material in pool:
            continue
        found = []
        while len(found) < 8:
            fen = oracle.random_position(material, rng)
            answer = oracle.fathom(fen, args.tables) if fen else None
            if answer and (answer["win"] or answer["draw"] or answer["loss"]):
                found.append((fen, result_of(answer)))
        pool[material] = found
    jobs = []
    for i in range(args.mutants):
        name = rng.choice(files)
        jobs.append((args, i, name, rng.choice(KINDS), rng.randrange(1 << 30), rng.sample(pool[name[:-5]], args.positions)))
    counts = collections.Counter()
    by_kind = collections.defaultdict(collections.Counter)
    by_suffix = collections.defaultdict(collections.Counter)
    bad = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as ex:
        for kind, name, outcome, detail in ex.map(run_mutant, jobs):
            counts[outcome] += 1
            by_kind[kind][outcome] += 1
            by_suffix[name[-4:]][outcome] += 1
            if outcome in ("death", "hang", "misled", "weaker"):
                bad.append("%s %s %s: %s" % (outcome, kind, name, detail))
    print("mutants: %d (%d unchanged by their damage); deaths: %d, hangs: %d, misled: %d, weaker without the caught table: %d, caught: %d, "
          "uncaught with live damage: %d, uncaught unseen: %d" % (
              args.mutants, counts["same"], counts["death"], counts["hang"], counts["misled"], counts["weaker"], counts["caught"],
              counts["live"], counts["unseen"]))
    for kind in sorted(by_kind):
        print("  %-9s %s" % (kind, ", ".join("%s %d" % kv for kv in sorted(by_kind[kind].items()))))
    for suffix in sorted(by_suffix):
        print("  %-9s %s" % (suffix, ", ".join("%s %d" % kv for kv in sorted(by_suffix[suffix].items()))))
    for line in bad:
        print("  " + line)
    return 0 if not (counts["death"] or counts["hang"]) else 1


if __name__ == "__main__":
    sys.exit(main())
