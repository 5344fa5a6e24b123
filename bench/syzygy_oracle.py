#!/usr/bin/env python3
"""Random legal endgame positions and their tablebase answers from Debian's
fathom command, for the tablebase checks (syzygy_check.py) and for finding
test positions.

    bench/syzygy_oracle.py [--tables DIR] [--count N] [--seed S] MATERIAL...

prints N random positions per material (like KRvKP: the side to move is
chosen at random, either side may own the first half) with fathom's result,
DTZ and its winning, drawing and losing moves. "--ep" makes every position
one where the side to move may capture en passant.
"""
import argparse
import random
import subprocess

FATHOM = "/usr/games/fathom"

KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacks(board, sq, piece):
    """Squares a piece on sq attacks (board: dict square -> piece letter)."""
    f, r = sq % 8, sq // 8
    out = []
    kind = piece.upper()
    white = piece.isupper()

    def step(df, dr):
        nf, nr = f + df, r + dr
        if 0 <= nf < 8 and 0 <= nr < 8:
            out.append(nr * 8 + nf)

    def slide(dirs):
        for df, dr in dirs:
            nf, nr = f + df, r + dr
            while 0 <= nf < 8 and 0 <= nr < 8:
                out.append(nr * 8 + nf)
                if nr * 8 + nf in board:
                    break
                nf, nr = nf + df, nr + dr

    if kind == "N":
        for d in KNIGHT:
            step(*d)
    elif kind == "K":
        for d in KING:
            step(*d)
    elif kind == "P":
        dr = 1 if white else -1
        step(1, dr)
        step(-1, dr)
    else:
        if kind in "RQ":
            slide(ROOK_DIRS)
        if kind in "BQ":
            slide(BISHOP_DIRS)
    return out


def attacked(board, sq, by_white):
    return any(p.isupper() == by_white and sq in attacks(board, s, p) for s, p in board.items())


def fen_of(board, white_to_move, ep="-", halfmove=0):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get(r * 8 + f)
            if p:
                if empty:
                    row += str(empty)
                    empty = 0
                row += p
            else:
                empty += 1
        if empty:
            row += str(empty)
        rows.append(row)
    return "/".join(rows) + (" w " if white_to_move else " b ") + "- " + ep + " %d 1" % halfmove


def square_name(sq):
    return "abcdefgh"[sq % 8] + str(sq // 8 + 1)


def random_position(material, rng, ep=False):
    """A legal FEN with the given material ("KQvK"), or None after a miss."""
    strong, weak = material.split("v")
    strong_white = rng.random() < 0.5
    white_to_move = rng.random() < 0.5
    pieces = [c if strong_white else c.lower() for c in strong] + [c.lower() if strong_white else c for c in weak]
    board = {}
    if ep:
        # The side not to move just pushed a pawn two squares, beside a pawn of the mover.
        mover_white = white_to_move
        pawn = "p" if mover_white else "P"
        own = "P" if mover_white else "p"
        if pawn not in pieces or own not in pieces:
            return None
        f = rng.randrange(8)
        r = 4 if mover_white else 3
        nf = f + rng.choice([-1, 1])
        if not 0 <= nf < 8:
            return None
        board[r * 8 + f] = pawn
        board[r * 8 + nf] = own
        pieces.remove(pawn)
        pieces.remove(own)
        behind = [(r + (1 if mover_white else -1)) * 8 + f, (r + (2 if mover_white else -2)) * 8 + f]
    for p in pieces:
        for _ in range(100):
            sq = rng.randrange(64)
            if sq in board or (p in "Pp" and sq // 8 in (0, 7)):
                continue
            if ep and sq in behind:
                continue
            board[sq] = p
            break
        else:
            return None
    kings = [s for s, p in board.items() if p in "Kk"]
    if max(abs(kings[0] % 8 - kings[1] % 8), abs(kings[0] // 8 - kings[1] // 8)) <= 1:
        return None
    wk = next(s for s, p in board.items() if p == "K")
    bk = next(s for s, p in board.items() if p == "k")
    # The side that just moved is not in check; with en passant the mover is not either.
    if attacked(board, bk if white_to_move else wk, white_to_move):
        return None
    if ep:
        if attacked(board, wk if white_to_move else bk, not white_to_move):
            return None
        return fen_of(board, white_to_move, square_name(behind[0]))
    return fen_of(board, white_to_move)


def fathom(fen, tables):
    """fathom's answer: wdl, dtz, winning, drawing and losing moves (SAN)."""
    out = subprocess.run([FATHOM, "--path=" + tables, fen], capture_output=True, text=True).stdout
    tags = {}
    for line in out.splitlines():
        if line.startswith("[") and " \"" in line:
            key, value = line[1:-1].split(" ", 1)
            tags[key] = value.strip('"')
    if "WDL" not in tags:
        return None
    moves = lambda k: [m for m in tags.get(k, "").split(", ") if m]
    return {"wdl": tags["WDL"], "dtz": int(tags.get("DTZ", "0")), "win": moves("WinningMoves"),
            "draw": moves("DrawingMoves"), "loss": moves("LosingMoves")}


WDL_ORDER = {"Loss": -2, "BlessedLoss": -1, "Draw": 0, "CursedWin": 1, "Win": 2}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tables", default="tests/data/syzygy")
    ap.add_argument("--count", type=int, default=10)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--ep", action="store_true")
    ap.add_argument("material", nargs="+")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    for material in args.material:
        found = 0
        while found < args.count:
            fen = random_position(material, rng, args.ep)
            if not fen:
                continue
            answer = fathom(fen, args.tables)
            if not answer:
                continue
            found += 1
            print("%s | %s dtz %d | win %s | draw %s | loss %s" % (
                fen, answer["wdl"], answer["dtz"], " ".join(answer["win"]), " ".join(answer["draw"]),
                " ".join(answer["loss"])))


if __name__ == "__main__":
    main()
