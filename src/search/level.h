// Limited strength: the settings of a playing level, the choice among the
// candidate moves of a shallow search, and the pause before answering.
#pragma once

#include "engine/engine.h"

struct LevelSettings {
    uint64_t nodes;  // the search starts no iteration beyond this many nodes
    int32_t lines, spread, margin;
};

// The settings of the level elo (clamped to the levels' range).
LevelSettings level_settings(int elo);

// Whether this search plays at a limited level: strength is limited below the
// top level, and the search plays a move (an analysis is at full strength).
inline bool level_applies(const Engine& e) {
    return e.limit_strength && e.uci_elo < LEVEL_ELO_MAX && !e.limits.infinite;
}

// Fills e.level for the search about to start (printing the settings when
// debugging); returns the number of result lines the root must keep.
int start_level(Engine& e, int lines);
// After a completed iteration: keeps its result lines; true once the level
// has spent its nodes.
bool level_iteration_done(Engine& e, int lines);
// The move the level plays from the last completed iteration, with its
// expected reply; false when no iteration completed.
bool choose_level_move(Engine& e, Move& best, Move& ponder);

// When a level that has finished its search may answer (ms since the start):
// half the budget full strength would aim at, when a clock or a move time
// limits the search; 0 without one, and for a single legal move.
int32_t level_answer_time(const Engine& e);
