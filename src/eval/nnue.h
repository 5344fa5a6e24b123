// The learned evaluation: a network of one hidden layer over the pieces as
// seen from each side, (768 -> 256) x 2 -> 1, squared clipped ReLU, integer
// inference. Its first layer is an accumulator per side, kept for every
// position of the undo stack and brought up to date from the moves in the
// undo records when the evaluation asks for it. The network is built into
// the program; a file of the same format can replace it (doc/nnue.md).
#pragma once

#include <cstddef>

#include "board/position.h"

constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_HIDDEN = 256;
// Quantisation: the first layer is scaled by QA, the output weights by QB.
constexpr int NNUE_QA = 255;
constexpr int NNUE_QB = 64;
// Output units to centipawns.
constexpr int NNUE_SCALE = 400;
// The file: magic, hidden size, checksum, then the weights.
constexpr size_t NNUE_HEADER_BYTES = 16;
constexpr size_t NNUE_FILE_BYTES =
    NNUE_HEADER_BYTES + 2 * NNUE_INPUTS * NNUE_HIDDEN + 2 * NNUE_HIDDEN + 2 * 2 * NNUE_HIDDEN + 4;
static_assert(NNUE_FILE_BYTES == 394772);

// The first layer's sums for both perspectives of one position, with the
// position they belong to: the undo stack index, its hash key and the
// network they were made with. Anything else is stale.
struct alignas(64) NnueAccumulator {
    int16_t values[2][NNUE_HIDDEN];  // [perspective]
    uint64_t key;
    int32_t index;
    uint32_t net;
};

// A ring over the undo stack, slot = index mod size: a search path (at most
// MAX_PLY plies above its root) never laps it, and the game's older
// positions are recomputed on the rare occasion they are evaluated again.
constexpr int NNUE_STACK_SIZE = 2 * MAX_PLY;
struct NnueStack {
    NnueAccumulator slots[NNUE_STACK_SIZE];
};

// Feature of a piece of colour c and type t on square s for perspective p:
// each side sees the board from its own side, its own pieces first.
constexpr int nnue_feature(int p, int c, int t, int s) {
    return ((c == p ? 0 : 1) * 6 + (t - 1)) * 64 + (p == WHITE ? s : flip_rank(s));
}

// The network's values are held within this: far beyond any real advantage,
// far below the scores of table wins and mates, whatever a file holds.
constexpr int NNUE_VALUE_LIMIT = 20000;

// The network's value of pos for the side to move, in centipawns, with the
// accumulators of stack brought up to date.
int nnue_evaluate(const Position& pos, NnueStack& stack);

// The accumulator of pos (up to date), for tests and diagnostics.
const NnueAccumulator& nnue_accumulator(const Position& pos, NnueStack& stack);
// The first layer of pos computed from nothing, into out.
void nnue_refresh(const Position& pos, int16_t (&out)[2][NNUE_HIDDEN]);
// The output layer over a pair of accumulators (stm first): the same
// integers in every build.
int nnue_output(const int16_t* stm, const int16_t* other);

// The network in use: its weights (read-only) and an id that changes with
// every network loaded, which stamps accumulators and cached values.
struct NnueWeights {
    alignas(64) int16_t ft_weights[NNUE_INPUTS][NNUE_HIDDEN];
    alignas(64) int16_t ft_bias[NNUE_HIDDEN];
    alignas(64) int16_t out_weights[2 * NNUE_HIDDEN];
    int32_t out_bias;
};
const NnueWeights& nnue_weights();
uint32_t nnue_net_id();

struct NnueLoad {
    bool ok;  // false: refused, the network in use stays
    char message[1200];  // one line for the user, without a protocol prefix
};
// Loads the network of path, or the built-in one for "<internal>" (and an
// empty path). Only a regular file of the exact size, magic, hidden size
// and checksum is taken.
NnueLoad nnue_load(const char* path);
// Sets up the built-in network; at start-up, before any evaluation.
void nnue_init();
// The FNV-1a checksum of the file format.
uint32_t nnue_checksum(const unsigned char* data, size_t size);
