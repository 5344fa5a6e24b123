// Self-play games for training the evaluation: the engine plays itself from
// random openings at a fixed node count per move and writes the quiet
// positions it met, each with its search score and the game's result.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/engine.h"

// What a run of games wrote.
struct DatagenTotals {
    uint64_t games, positions;
    uint64_t white_wins, black_wins, draws;
};

// Plays the games of seed indices first .. first + count - 1, each searched
// at nodes nodes per move, and writes one line per kept position to out:
//   FEN | score | result
// score: the search's centipawns from White's view; result: 1, 0.5 or 0
// from White's view. A seed index always gives the same game, so a range of
// indices can be split across processes. The engine's tables must be
// allocated; its evaluation options are used as they stand.
DatagenTotals generate_games(Engine& e, uint64_t first, uint64_t count, int32_t nodes, FILE* out);
