// Making and unmaking moves incrementally; every derived field stays exact.
#pragma once

#include "moves/move.h"

// Plays a legal move (or NULL_MOVE), pushing one undo record.
void make_move(Position& pos, Move m);
// Takes back the last move made.
void unmake_move(Position& pos);

// The two keys make_move(pos, m) would leave (NULL_MOVE too), found from
// the current ones and the squares the move touches without making it: a
// search starts the loads of the child's table entries with them, a whole
// make_move before the child probes them.
struct ChildKeys {
    uint64_t hash_key;
    uint64_t pawn_key;
};
ChildKeys keys_after(const Position& pos, Move m);

// What a board-only move changes besides the pieces, for taking it back.
struct BoardUndo {
    int32_t ep_square;
    int32_t castling_info;
    uint8_t in_check;
};

// Plays a legal move (not NULL_MOVE) on the pieces, the board array, the
// king squares, the rights, the en-passant square, the side and the check
// flag only: keys, material, piece-square sums, clocks and the undo stack
// are left as they were. For perft's last ply but one, whose child is
// only counted by the generator, which reads none of those.
void make_board_move(Position& pos, Move m, BoardUndo& undo);
// Takes back make_board_move(pos, m, undo).
void unmake_board_move(Position& pos, Move m, const BoardUndo& undo);
