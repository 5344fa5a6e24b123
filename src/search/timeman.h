// Time management: the budget of one search from the clock of the side to
// move, the time test of the polling step, and the ponder-hit adjustment.
#pragma once

#include "engine/engine.h"

void allocate_time(Engine& e);
// The search answers to a time limit now: a fixed move time or a clock of the
// side to move at the root, and it is neither pondering nor infinite.
bool time_limited(const Engine& e);
bool time_up(const Engine& e);
// Less than this is left on the clock of the side to move once the Move
// Overhead is taken off (ms): the answer must come at once.
constexpr int TINY_CLOCK_MS = 10;
// The clock of the side to move, searched for a move now (not pondering,
// not an analysis), is all but out.
bool clock_nearly_out(const Engine& e);
void ponder_hit(Engine& e);

// The search's elapsed time brought up to date from the clock.
void update_elapsed(Engine& e);
