// The searches: principal-variation, zero-window (with all forward pruning),
// quiescence, and the root with iterative deepening.
#pragma once

#include "engine/engine.h"

extern int lmr_pv[64][64];
extern int lmr_zw[64][64];
void init_reduction_tables();

int pv_search(Engine& e, int alpha, int beta, int ply, int depth);
int zw_search(Engine& e, int beta, int ply, int depth);
// known_eval: the evaluation the caller already made, or NO_EVAL.
constexpr int NO_EVAL = -2147483647 - 1;
int quiesce(Engine& e, int alpha, int beta, int ply, int known_eval);

// Runs a search on e.position under e.limits and reports its best move.
// Returns false when the root position has no legal move (nothing reported).
bool search_root(Engine& e);

// The search looks at the clock and its input every this many nodes (a few
// milliseconds): often enough for bullet clocks and a prompt "stop", rarely
// enough to cost nothing measurable.
constexpr uint64_t POLL_INTERVAL_NODES = 8192;

// Clock, stop flag and pending input, every POLL_INTERVAL_NODES nodes and
// after each root move.
void periodic_check(Engine& e, int ply);
// Takes back ply moves and leaves the search through its abort point.
[[noreturn]] void abort_search(Engine& e, int ply);
