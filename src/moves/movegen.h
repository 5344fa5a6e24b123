// Legal move generation in the engine's fixed order (the order is part of
// the engine's behaviour: ordering breaks ties by list position).
#pragma once

#include "moves/move.h"

// Every legal move (evasions when in check). movelist_init first.
void generate_moves(MoveList& list);
// For quiescence, not in check: all pawn pushes, then all captures.
void generate_captures(MoveList& list);

// Number of legal moves, for perft's last ply.
int count_legal_moves(Position& pos);

// Leaf count of the legal move tree to depth (>= 1), the last ply counted
// by generation alone.
uint64_t perft(Position& pos, int depth);
