// The engine's random generator and the Zobrist keys drawn from it.
#include "core/zobrist.h"

#include "core/platform.h"

uint64_t side_key;
uint64_t ep_key;
uint64_t castle_keys[16];
uint64_t piece_keys[2][6][64];

namespace {

// Words 0 and 1 are replaced by the clock readings when seeding.
constexpr uint64_t INITIAL_WORDS[17] = {0, 0, 0x4EF7B8F8E76CCAE7ULL, 0x03519154AF3EC239ULL, 0x195E36FE715FAD23ULL,
                      0x86F2729C24A590ADULL, 0x9FF2414A69E4B5EFULL, 0x631205A6BF456141ULL, 0x6DE386F196BC1B7BULL,
                      0x5DB2D651A7BDF825ULL, 0x0D2F2C86C1DE75B7ULL, 0x5F72ED908858A9C9ULL, 0xFB2629812DA87693ULL,
                      0xF3088FEDB657F9DDULL, 0x00D47D10FFDC8A9FULL, 0xD9E323088121DA71ULL, 0x801600328B823ECBULL};

RandomState state;

constexpr uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

}  // namespace

// The state after seeding depends on the two clock readings alone, so equal
// readings always give equal keys, however often the generator was seeded.
void seed_random_with(int32_t t1, int32_t t2) {
    for (int i = 0; i < 17; ++i) state.S[i] = INITIAL_WORDS[i];
    state.S[0] = uint64_t(int64_t(t1)) | 0x92930CB295F24000ULL;
    state.S[1] = (uint64_t(int64_t(t2)) << 13) | 0x0D2F2C860B000215ULL;
    state.p1 = 0;
    state.p2 = 10;
    for (int i = 0; i < 300; ++i) random64();
}

void seed_random() {
    int32_t t1 = now_ms();
    int32_t t2 = now_ms();
    seed_random_with(t1, t2);
}

// One step of the lagged Fibonacci generator (17 words, lag 10, rotations 5 and 3).
uint64_t random64() {
    uint64_t y = rotl(state.S[state.p1], 5) + rotl(state.S[state.p2], 3);
    state.S[state.p1] = y;
    if (--state.p1 < 0) state.p1 = 16;
    if (--state.p2 < 0) state.p2 = 16;
    return y;
}

void init_zobrist_keys() {
    side_key = random64();
    ep_key = random64();
    for (uint64_t& k : castle_keys) k = random64();
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 6; ++t)
            for (int s = 0; s < 64; ++s) piece_keys[c][t][s] = random64();
}
