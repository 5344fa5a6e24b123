// Limited strength: the table of playing levels, the blind spots and the
// noisy judgement a level's search runs with, its pick among the moves it
// cannot tell apart, and when it answers.
#pragma once

#include <algorithm>

#include "core/zobrist.h"
#include "engine/engine.h"

// One row of the table of levels; a level between two rows takes the
// node budget on the geometric mean and the rest on the straight line.
struct LevelSettings {
    int elo;
    uint64_t nodes;  // the search starts no iteration beyond this many nodes
    int32_t blind;       // opponent moves overlooked at a node, per 1000 (busier nodes more)
    int32_t root_blind;  // own moves overlooked at the root, per 1000
    int32_t noise;       // centipawns the judgement of a position may be off, either way
    int32_t tie;         // centipawns below the best that still look as good
    int32_t lines;       // candidates searched with full windows (1: the search's best is played)
};

// The settings of the level elo (clamped to the levels' range): from the
// classic evaluation's table up to LEVEL_CLASSIC_ELO_MAX, from the network's
// above it.
LevelSettings level_settings(int elo);

// Whether this search plays at a limited level: strength is limited below the
// top level and off the classic evaluation's top (its full strength), and the
// search plays a move (an analysis is at full strength).
inline bool level_applies(const Engine& e) {
    return e.limit_strength && e.uci_elo < LEVEL_ELO_MAX && e.uci_elo != LEVEL_CLASSIC_ELO_MAX &&
           !e.limits.infinite;
}

// Fills e.level for the search about to start (printing the settings when
// debugging); returns the number of candidate lines the root keeps, the
// level's own whatever MultiPV asks for.
int start_level(Engine& e);
// Takes the level's blind spots out of the root's move list (never every
// move, and never a recapture where the level keeps them).
void overlook_root_moves(Engine& e, MoveList& list);
// After a completed iteration: keeps its result lines, picks the candidate
// the level would play and puts its line first, so that the report of the
// iteration shows the move played; true once the level has spent its nodes.
bool level_iteration_done(Engine& e, int lines);
// The move the level plays from the last completed iteration, with its
// expected reply; false when no iteration completed.
bool choose_level_move(Engine& e, Move& best, Move& ponder);

// When a level that has finished its search may answer (ms since the start),
// with a clock or a move time: soon for a move anybody plays at once (a clear
// recapture, a mate in one), else from a quarter of the budget full strength
// would aim at, when one candidate stands out, to all of it when they are
// close; 0 without a limit, and for a single legal move.
int32_t level_answer_time(const Engine& e);

// A hash of the position, the move and the search's seed: the same in every
// node of one search, unrelated between searches.
inline uint64_t level_hash(const LevelSearch& l, uint64_t key, Move m) {
    uint64_t state = key ^ l.seed ^ uint64_t(m) * 0xd6e8feb86659fd93ull;
    return splitmix64(state);
}

// The share of the moves at this node that the level overlooks, per 1000:
// only the opponent's (odd plies), never while in check (a player always
// sees his king attacked), more where many captures are possible.
inline int level_blindness(const Engine& e, int ply, int captures) {
    if (!e.level.blind || !(ply & 1) || e.position.in_check) return 0;
    return e.level.blind * std::min(captures + 4, 16) / 8;
}

// Whether the level overlooks m here, at the node's share.
inline bool level_overlooks(const Engine& e, Move m, int share) {
    return int(level_hash(e.level, e.position.hash_key, m) % 1000) < share;
}

// The level's judgement of the position: off by the same amount every time
// the search meets it.
inline int level_noise(const Engine& e) {
    const int n = e.level.noise;
    return int(level_hash(e.level, e.position.hash_key, 0) % uint64_t(2 * n + 1)) - n;
}
