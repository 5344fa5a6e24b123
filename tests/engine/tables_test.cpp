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

// What the system has available now bounds the tables too (less an eighth,
// and at least 64 MB): engines started side by side, or a machine mostly in
// use, must not each count on the whole machine.
TEST(TableMemory, LimitKeepsWithinWhatIsAvailable) {
    struct Row {
        uint64_t physical_mb, available_mb;
        uint32_t limit_mb;
    } rows[] = {
        {24 * 1024, 0, 18 * 1024},           // available unknown: the machine alone
        {24 * 1024, 22 * 1024, 18 * 1024},   // plenty available: the machine's margin rules
        {24 * 1024, 20 * 1024, 17920},       // 20 GB available: 17.5 GB of it
        {24 * 1024, 8 * 1024, 7 * 1024},     // 8 GB available: 7 GB of it
        {24 * 1024, 256, 192},               // 256 MB available: all but 64 MB
        {24 * 1024, 50, 3},                  // next to nothing: the smallest tables
        {0, 1024, 896},                      // the machine unknown, the available figure alone
    };
    for (const Row& r : rows)
        EXPECT_EQ(memory_limit_for(r.physical_mb << 20, r.available_mb << 20), r.limit_mb)
            << r.physical_mb << " " << r.available_mb;
}

// In a control group the margins are in proportion to the group's limit: a
// quarter of it, an eighth of the room left in it, so that a small group
// still gets tables of tens of megabytes (a 256 MB group got 2 MB).
TEST(TableMemory, AGroupLeavesAQuarterOfItsOwnLimit) {
    struct Row {
        uint64_t limit_mb, room_mb;
        uint32_t tables_mb;
    } rows[] = {
        {256, 0, 192}, {256, 240, 192}, {64, 60, 48}, {64, 40, 35}, {512, 500, 384}, {4096, 4000, 3072},
    };
    for (const Row& r : rows)
        EXPECT_EQ(memory_limit_for(r.limit_mb << 20, r.room_mb << 20, true), r.tables_mb)
            << r.limit_mb << " " << r.room_mb;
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

// Fresh tables beyond the room the system has are not backed at that size:
// the transposition table is halved until the three fit, and the size it had
// asked for is answered so that the protocol can tell the user.
TEST_F(LimitedEngine, BackingKeepsWithinTheRoomThereIs) {
    ASSERT_TRUE(resize_eval_cache(e, 3));  // 4 MB
    ASSERT_TRUE(resize_pawn_cache(e, 1));
    ASSERT_TRUE(resize_tt(e, 64));
    EXPECT_EQ(prefault_tables_within(e, uint64_t(24) << 20), 64u);
    EXPECT_EQ(e.tt_size_mb, 16u);
    EXPECT_LE(held_bytes(), uint64_t(24) << 20);
    EXPECT_FALSE(e.tables_cold);
    EXPECT_EQ(prefault_tables_within(e, 1), 0u);  // backed already: nothing more to do

    ASSERT_TRUE(resize_tt(e, 8));
    EXPECT_EQ(prefault_tables_within(e, uint64_t(24) << 20), 0u);  // fits: kept
    EXPECT_EQ(e.tt_size_mb, 8u);
}

// xboard's "memory": the total of the three tables, each rounded down.
TEST_F(LimitedEngine, FittedTablesStayWithinTheTotal) {
    for (uint32_t total : {1u, 2u, 3u, 8u, 100u, 129u, 1000u}) {
        EXPECT_TRUE(fit_tables(e, total)) << total;
        EXPECT_LE(held_bytes(), uint64_t(total) << 20) << total;
        // and more than half of it: nothing is rounded down twice
        EXPECT_GT(held_bytes(), uint64_t(total) << 19) << total;
    }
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
