#!/usr/bin/env python3
"""Cuts a Polyglot opening book down to its first plies.

    scripts/cut-book.py SOURCE.bin TARGET.bin [PLIES]

Walks the book from the start position, playing its moves, and keeps the
entries of every position reached within the first PLIES plies (default 16),
so that each kept move is the book's move at a ply up to PLIES. Entries of
weight 0 (known, never played) are left out. The result is sorted by key as
the format requires. The walk plays the book's moves without checking them:
the engine checks every book move for legality before it plays it.
"""
import os
import struct
import sys

ENTRY = struct.Struct(">QHHI")

# The format's keys, generated once from its published table into the
# engine's source: read back from there so the two can never differ.
def read_keys(path):
    text = open(path, encoding="ascii").read()
    keys = [int(word[2:-4], 16) for word in text.split() if word.startswith("0x") and word.endswith("ull,")]
    assert len(keys) == 781, len(keys)
    return keys


def square(name):
    return "abcdefgh".index(name[0]) + 8 * (int(name[1]) - 1)


START = {}
for f, piece in enumerate("RNBQKBNR"):
    START[f] = piece
    START[8 + f] = "P"
    START[48 + f] = "p"
    START[56 + f] = piece.lower()
KINDS = "pPnNbBrRqQkK"  # the book's kinds: black pawn 0, white pawn 1, ...


class Position:
    def __init__(self):
        self.board = dict(START)
        self.white = True
        self.castling = "KQkq"
        self.ep_file = -1  # file of a pawn that just made a double step

    def key(self, keys):
        k = 0
        for s, piece in self.board.items():
            k ^= keys[64 * KINDS.index(piece) + s]
        for i, right in enumerate("KQkq"):
            if right in self.castling:
                k ^= keys[768 + i]
        if self.ep_file >= 0:
            # Only with a pawn of the side to move beside the pawn that stepped.
            rank = 4 if self.white else 3
            own = "P" if self.white else "p"
            if any(0 <= f < 8 and self.board.get(8 * rank + f) == own for f in (self.ep_file - 1, self.ep_file + 1)):
                k ^= keys[772 + self.ep_file]
        if self.white:
            k ^= keys[780]
        return k

    def play(self, word):
        to, frm, promotion = word & 63, (word >> 6) & 63, (word >> 12) & 7
        p = Position()
        p.board = dict(self.board)
        p.white = not self.white
        p.castling = self.castling
        piece = p.board.pop(frm, None)
        if piece is None:
            return None
        target = p.board.get(to)
        if piece in "Kk" and target == ("R" if piece == "K" else "r"):
            # Castling, written as the king taking its own rook.
            rank = frm - frm % 8
            del p.board[to]
            short = to > frm
            p.board[rank + (6 if short else 2)] = piece
            p.board[rank + (5 if short else 3)] = target
        else:
            if piece in "Pp" and frm % 8 != to % 8 and target is None:
                del p.board[to + (-8 if piece == "P" else 8)]  # en passant
            if promotion:
                piece = "?nbrq"[promotion]
                piece = piece.upper() if self.white else piece
            p.board[to] = piece
        if piece in "Pp" and abs(to - frm) == 16:
            p.ep_file = to % 8
        for s, rights in ((square("e1"), "KQ"), (square("h1"), "K"), (square("a1"), "Q"),
                          (square("e8"), "kq"), (square("h8"), "k"), (square("a8"), "q")):
            if frm == s or to == s:
                p.castling = "".join(c for c in p.castling if c not in rights)
        return p


def main():
    source, target = sys.argv[1], sys.argv[2]
    plies = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    keys = read_keys(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "engine", "book_keys.h"))
    data = open(source, "rb").read()
    book = {}
    for i in range(0, len(data) - len(data) % 16, 16):
        key, move, weight, learn = ENTRY.unpack_from(data, i)
        book.setdefault(key, []).append((move, weight, learn))

    kept = {}
    frontier = [Position()]
    for _ in range(plies):
        following = []
        for pos in frontier:
            key = pos.key(keys)
            if key in kept or key not in book:
                continue
            kept[key] = [e for e in book[key] if e[1] > 0]
            for move, _, _ in kept[key]:
                after = pos.play(move)
                if after is not None:
                    following.append(after)
        frontier = following
    with open(target, "wb") as out:
        for key in sorted(kept):
            for move, weight, learn in kept[key]:
                out.write(ENTRY.pack(key, move, weight, learn))
    count = sum(len(v) for v in kept.values())
    print(f"{target}: {count} entries of {len(kept)} positions within {plies} plies ({count * 16} bytes)")


if __name__ == "__main__":
    main()
