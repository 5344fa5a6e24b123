// The engine's one random generator (a 17-word lagged Fibonacci generator with
// rotations) and the Zobrist keys drawn from it at start-up.
#pragma once

#include "core/types.h"

struct RandomState {
    uint64_t S[17];
    int p1;
    int p2;
};

extern uint64_t side_key;
extern uint64_t ep_key;
extern uint64_t castle_keys[16];
extern uint64_t piece_keys[2][6][64];  // [colour][type - 1][square]

// Seeds from two clock readings and warms up with 300 steps.
void seed_random();
// Deterministic seeding from the two readings seed_random would take.
void seed_random_with(int32_t t1, int32_t t2);
uint64_t random64();
// Draws the 786 keys in their fixed order: side, ep, castling 0..15, pieces.
void init_zobrist_keys();

inline uint64_t piece_key(int color, int type, int s) { return piece_keys[color][type - 1][s]; }

// The small generator of the choices made in play (a book move, a level's
// candidate), apart from the keys' generator: splitmix64, one word of state
// that a seed sets exactly, every seed as good as another.
inline uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
