// Making and unmaking moves incrementally; every derived field stays exact.
#pragma once

#include "moves/move.h"

// Plays a legal move (or NULL_MOVE), pushing one undo record.
void make_move(Position& pos, Move m);
// Takes back the last move made.
void unmake_move(Position& pos);
