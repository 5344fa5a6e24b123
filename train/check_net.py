#!/usr/bin/python3
"""Reads a network file back (header, size, checksum) and prints the
engine's integer evaluation and the float value of the same network for
FENs, in centipawns from the side to move's view; with no FENs, those of
tests/data/nnue_reference.txt, compared with the values written there.

    train/check_net.py [NET] [FEN ...]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nnue_file  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "src", "eval", "tavik.nnue")
    try:
        net = nnue_file.read(path)
    except (OSError, ValueError) as error:
        print("%s: %s" % (path, error))
        return 1
    print("%s: N = %d, checksum ok" % (path, net["n"]))
    fens = sys.argv[2:]
    expected = {}
    if not fens:
        with open(os.path.join(ROOT, "tests", "data", "nnue_reference.txt")) as f:
            for line in f:
                if not line.startswith("#"):
                    fen, exact, _ = line.rstrip("\n").split(" | ")
                    fens.append(fen)
                    expected[fen] = int(exact)
    failed = 0
    for fen in fens:
        exact = nnue_file.evaluate(net, fen)
        mark = ""
        if fen in expected and expected[fen] != exact:
            mark, failed = "  (reference: %d)" % expected[fen], failed + 1
        print("%6d  %9.3f  %s%s" % (exact, nnue_file.evaluate_float(net, fen), fen, mark))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
