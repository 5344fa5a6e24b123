// Legal move generation in the engine's fixed order (the order is part of
// the engine's behaviour: ordering breaks ties by list position).
#pragma once

#include "moves/move.h"

// Every legal move (evasions when in check). movelist_init first.
void generate_moves(MoveList& list);
// Not in check: all pawn pushes, then all captures.
void generate_captures(MoveList& list);
// For quiescence, not in check: the list of generate_captures with each
// quiet pawn push and each under-promotion by a push replaced by a
// placeholder entry (NULL_MOVE, score SCORE_NEVER), which is never handed
// out; those at the head of the list only counted in list.held.
void generate_quiescence_moves(MoveList& list);

// Whether m is one of the legal moves of pos; first, when given, receives
// the first legal move in generation order (0 when there is none).
bool is_legal_move(Position& pos, Move m, Move* first = nullptr);

// Number of legal moves, for perft's last ply.
int count_legal_moves(Position& pos);

// Leaf count of the legal move tree to depth (>= 1), the last ply counted
// by generation alone.
uint64_t perft(Position& pos, int depth);
