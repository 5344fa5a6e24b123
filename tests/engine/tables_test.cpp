// Table memory: sizes held to 1..8192 MB, the limit that keeps the three
// tables together within the machine's memory, and the largest size that
// fits when a request goes beyond it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/tables.h"

namespace {

TEST(TableMemory, SizesAreHeldToTheAnnouncedRange) {
    struct Row {
        int64_t asked;
        uint32_t held;
    } rows[] = {{-5, 1}, {0, 1}, {1, 1}, {128, 128}, {8192, 8192}, {8193, 8192}, {2147483648LL, 8192}};
    for (const Row& r : rows) EXPECT_EQ(clamp_table_mb(r.asked), r.held) << r.asked;
}

// A quarter of the machine, and at least 512 MB, is left to everything else.
TEST(TableMemory, LimitLeavesAMarginOfTheMachine) {
    struct Row {
        uint64_t physical_mb;
        uint32_t limit_mb;
    } rows[] = {{0, 0}, {24 * 1024, 18 * 1024}, {4096, 3072}, {1024, 512}, {600, 88}, {256, 3}};
    for (const Row& r : rows) EXPECT_EQ(memory_limit_for(r.physical_mb << 20), r.limit_mb) << r.physical_mb;
}

struct LimitedEngine : testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Engine& e = *engine;
    void SetUp() override { engine_init(e, PROTOCOL_UCI); }
    void TearDown() override { free_tables(e); }
    uint64_t held_bytes() const {
        return uint64_t(e.tt_buckets) * sizeof(TTBucket) + uint64_t(e.eval_cache_count) * sizeof(EvalCacheEntry) +
               uint64_t(e.pawn_cache_count) * sizeof(PawnInfo);
    }
};

// Beyond the limit a table takes the largest power of two that fits beside
// the other two, says so (false) and records the size it holds.
TEST_F(LimitedEngine, ARequestBeyondTheLimitTakesTheLargestThatFits) {
    e.memory_limit_mb = 40;
    ASSERT_TRUE(resize_eval_cache(e, 3));   // 4 MB of entries
    ASSERT_TRUE(resize_pawn_cache(e, 1));   // 1 MB
    EXPECT_FALSE(resize_tt(e, 8192));
    EXPECT_EQ(e.tt_buckets, entries_for(32, sizeof(TTBucket)));
    EXPECT_EQ(e.tt_size_mb, 32u);
    EXPECT_LE(held_bytes(), uint64_t(40) << 20);

    // The caches then find the room the table left them.
    EXPECT_FALSE(resize_eval_cache(e, 64));
    EXPECT_EQ(e.eval_cache_count, entries_for(4, sizeof(EvalCacheEntry)));
    EXPECT_EQ(e.eval_cache_mb, 4u);
    EXPECT_LE(held_bytes(), uint64_t(40) << 20);

    // Within the limit every size is had exactly.
    EXPECT_TRUE(resize_tt(e, 16));
    EXPECT_TRUE(resize_pawn_cache(e, 8));
    EXPECT_EQ(e.pawn_cache_mb, 8u);
}

// Even a limit smaller than the smallest tables leaves a usable table of each.
TEST_F(LimitedEngine, AnyLimitLeavesUsableTables) {
    e.memory_limit_mb = 1;
    EXPECT_FALSE(resize_tt(e, 128));
    EXPECT_FALSE(resize_eval_cache(e, 3));
    EXPECT_FALSE(resize_pawn_cache(e, 1));
    for (const void* table : {static_cast<const void*>(e.tt_entries), static_cast<const void*>(e.eval_cache_entries),
                              static_cast<const void*>(e.pawn_cache_entries)})
        EXPECT_NE(table, nullptr);
    EXPECT_EQ(e.tt_mask, e.tt_buckets - 1);
    EXPECT_GE(e.tt_size_mb, 1u);
}

}  // namespace
