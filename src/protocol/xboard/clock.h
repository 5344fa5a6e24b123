// The game clocks under xboard: switched after each move, noted per ply,
// and copied into the search limits.
#pragma once

#include "engine/engine.h"
#include "protocol/xboard/game.h"

// Clock bookkeeping for a move just chosen by colour, before it is made.
void clock_after_move(Engine& e, int colour);
// The game clocks copied into the search limits before thinking or pondering.
void limits_from_clocks(Engine& e);
// Notes the clocks as those of the game's current ply (after a move is made,
// and whenever the clocks or the game are set anew).
void record_clocks(XboardGame& g);
// Clock bookkeeping for the opponent's move by colour, just read: its clock
// stops when the line arrived, which a running search read late.
void clock_after_opponent_move(Engine& e, int colour);
