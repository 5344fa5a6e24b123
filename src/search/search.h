// The searches: principal-variation, zero-window (with all forward pruning),
// quiescence, and the root with iterative deepening.
#pragma once

#include "engine/engine.h"

// Late-move reductions by [depth][move number], both capped at the last entry.
constexpr int LMR_TABLE_SIZE = 64;
extern int lmr_pv[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
extern int lmr_zw[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
void init_reduction_tables();

// Forward pruning at zero-window nodes (each answered by the quiescence search).
// Futility, depth 1: a quiet move seldom gains more than a minor piece.
constexpr int FUTILITY_MARGIN = 300;
// Razoring, depth 2: two quiet plies seldom gain more than a queen.
constexpr int RAZORING_MARGIN = 900;
// The null move is tried while both sides hold more material than a queen:
// with that much on the board zugzwang, where passing would help, is rare.
constexpr int NULL_MOVE_MATERIAL = 900;
// The null move's search is this many plies shallower (quiescence below).
constexpr int NULL_MOVE_REDUCTION = 3;

int pv_search(Engine& e, int alpha, int beta, int ply, int depth);
int zw_search(Engine& e, int beta, int ply, int depth);
// known_eval: the evaluation the caller already made, or NO_EVAL.
constexpr int NO_EVAL = -2147483647 - 1;
int quiesce(Engine& e, int alpha, int beta, int ply, int known_eval);

// The zero-window search above alpha of the move just made at ply, the k-th
// of its list: reduced by the table's plies when reducible, and searched again
// at full depth when the reduced search fails high.
int late_move_search(Engine& e, const int (&reductions)[LMR_TABLE_SIZE][LMR_TABLE_SIZE], bool reducible, int alpha,
                     int ply, int depth, int k);

// Runs a search on e.position under e.limits and reports its best move, or,
// with OwnBook on and a game move asked for, answers from the opening book.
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
