#!/usr/bin/env python3
"""Opening variety and book-move checks of a match with the own book.

Reads the PGN and the protocol log that ../shared/tools/match wrote
(--pgn, --protocol-log) and prints: the number of games, the distinct
opening lines within the first PLIES plies (default 6), the book moves
played, how many of them were not followed by the same bestmove, and the
engines' error lines. The legality of every move is the match's own check
(its "illegal" column). Usage: bench/book-variety.py GAMES.pgn MATCH.log [PLIES]
"""
import re
import sys
from collections import Counter

pgn, log = sys.argv[1], sys.argv[2]
plies = int(sys.argv[3]) if len(sys.argv) > 3 else 6

games, moves = [], []
for line in open(pgn, encoding="utf-8"):
    if line.startswith("["):
        if moves:
            games.append(moves)
            moves = []
        continue
    text = re.sub(r"\{[^}]*\}", " ", line)
    moves += [w for w in text.split() if not re.match(r"^(\d+\.+|1-0|0-1|1/2-1/2|\*)$", w)]
if moves:
    games.append(moves)

lines = Counter(" ".join(g[:plies]) for g in games)
print(f"games: {len(games)}, distinct lines in the first {plies} plies: {len(lines)}")
for opening, n in lines.most_common():
    print(f"  {n:3d}  {opening}")

pending, book, mismatched, errors = {}, 0, 0, 0
for line in open(log, encoding="utf-8"):
    m = re.match(r"\s*[\d.]+ (\S+) < (.*)$", line)
    if not m:
        continue
    engine, text = m.groups()
    if "Error" in text:
        errors += 1
    # UCI: "info string book move M", "bestmove M"; xboard: "# book move M", "move M".
    if text.startswith("info string book move ") or text.startswith("# book move "):
        pending[engine] = text.split()[-1]
        book += 1
    elif (text.startswith("bestmove ") or text.startswith("move ")) and engine in pending:
        mismatched += text.split()[1] != pending.pop(engine)
print(f"book moves: {book}, not played as announced: {mismatched}, error lines: {errors}")
