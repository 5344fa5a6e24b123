// The generator and the keys: a pure function of the two clock readings.
#include <gtest/gtest.h>

#include <cstring>

#include "core/zobrist.h"

namespace {

struct KeySet {
    uint64_t side, ep, castle[16], pieces[2][6][64];
};

KeySet keys_for(int32_t t1, int32_t t2) {
    seed_random_with(t1, t2);
    init_zobrist_keys();
    KeySet k;
    k.side = side_key;
    k.ep = ep_key;
    for (int i = 0; i < 16; ++i) k.castle[i] = castle_keys[i];
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 6; ++t)
            for (int s = 0; s < 64; ++s) k.pieces[c][t][s] = piece_keys[c][t][s];
    return k;
}

bool same(const KeySet& a, const KeySet& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// These tests redraw the keys; the engine's key set is put back afterwards so
// that every other test still sees the keys the run started with.
class Zobrist : public testing::Test {
protected:
    void SetUp() override {
        saved_side = side_key;
        saved_ep = ep_key;
        std::memcpy(saved_castle, castle_keys, sizeof castle_keys);
        std::memcpy(saved_pieces, piece_keys, sizeof piece_keys);
    }
    void TearDown() override {
        side_key = saved_side;
        ep_key = saved_ep;
        std::memcpy(castle_keys, saved_castle, sizeof castle_keys);
        std::memcpy(piece_keys, saved_pieces, sizeof piece_keys);
    }
    uint64_t saved_side = 0, saved_ep = 0, saved_castle[16] = {}, saved_pieces[2][6][64] = {};
};

}  // namespace

TEST_F(Zobrist, EqualReadingsGiveEqualKeys) {
    KeySet a = keys_for(123456, 123457);
    KeySet b = keys_for(123456, 123457);
    KeySet c = keys_for(123456, 123458);
    KeySet d = keys_for(-5, 77);
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(same(a, c));
    EXPECT_FALSE(same(a, d));
    EXPECT_NE(a.side, a.ep);
    EXPECT_NE(a.castle[0], a.castle[15]);
    EXPECT_NE(a.pieces[0][0][0], a.pieces[1][5][63]);
}

// The keys are the draws that follow the warm-up, in their fixed order.
TEST_F(Zobrist, KeysAreTheDrawsInOrder) {
    seed_random_with(1000, 1001);
    uint64_t draws[786];
    for (uint64_t& d : draws) d = random64();
    keys_for(1000, 1001);
    EXPECT_EQ(side_key, draws[0]);
    EXPECT_EQ(ep_key, draws[1]);
    EXPECT_EQ(castle_keys[0], draws[2]);
    EXPECT_EQ(castle_keys[15], draws[17]);
    EXPECT_EQ(piece_keys[WHITE][0][0], draws[18]);
    EXPECT_EQ(piece_keys[WHITE][0][63], draws[81]);
    EXPECT_EQ(piece_keys[WHITE][1][0], draws[82]);
    EXPECT_EQ(piece_keys[BLACK][0][0], draws[18 + 384]);
    EXPECT_EQ(piece_keys[BLACK][5][63], draws[785]);
}

// One step of the generator by hand from a known state.
TEST_F(Zobrist, GeneratorStepIsRotateAndAdd) {
    seed_random_with(0, 0);
    // Replaying the seeding by hand: word 0 = 0 | constant, word 1 = constant.
    uint64_t S[17] = {0x92930CB295F24000ULL, 0x0D2F2C860B000215ULL, 0x4EF7B8F8E76CCAE7ULL, 0x03519154AF3EC239ULL,
                      0x195E36FE715FAD23ULL, 0x86F2729C24A590ADULL, 0x9FF2414A69E4B5EFULL, 0x631205A6BF456141ULL,
                      0x6DE386F196BC1B7BULL, 0x5DB2D651A7BDF825ULL, 0x0D2F2C86C1DE75B7ULL, 0x5F72ED908858A9C9ULL,
                      0xFB2629812DA87693ULL, 0xF3088FEDB657F9DDULL, 0x00D47D10FFDC8A9FULL, 0xD9E323088121DA71ULL,
                      0x801600328B823ECBULL};
    auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
    int p1 = 0, p2 = 10;
    uint64_t y = 0;
    for (int i = 0; i < 301; ++i) {
        y = rotl(S[p1], 5) + rotl(S[p2], 3);
        S[p1] = y;
        p1 = p1 == 0 ? 16 : p1 - 1;
        p2 = p2 == 0 ? 16 : p2 - 1;
    }
    EXPECT_EQ(random64(), y);
}
