// Time management: the budget of one search from the clock of the side to
// move, the time test of the polling step, and the ponder-hit adjustment.
#pragma once

#include "engine/engine.h"

void allocate_time(Engine& e);
bool time_up(const Engine& e);
void ponder_hit(Engine& e);
