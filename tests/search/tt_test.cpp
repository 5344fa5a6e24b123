// Transposition table: slot reuse, replacement by age and depth, mate-score
// adjustment, empty slots, fill estimate and table sizes.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>

#include <fstream>
#endif

#include "engine/tables.h"
#include "search/tt.h"
#include "search_fixture.h"

namespace {

// Keys that all fall into bucket 5 of the engine's table.
uint64_t bucket_key(const Engine& e, int i) { return 5 + uint64_t(i) * (uint64_t(e.tt_mask) + 1); }

TTProbe probe_key(Engine& e, uint64_t key, int ply = 1) {
    e.position.hash_key = key;
    return tt_probe(e, ply);
}

void store_key(Engine& e, uint64_t key, int depth, Move move, int value = 0, int flag = TT_LOWER, int ply = 1) {
    e.position.hash_key = key;
    tt_store(e, ply, depth, flag, value, move);
}

TEST(TranspositionTable, StoringAPositionAgainWithoutMoveKeepsItsMove) {
    Engine& e = fresh_engine(START_FEN);
    store_key(e, 1234, 5, 777, 10, TT_LOWER);
    store_key(e, 1234, 6, 0, 20, TT_UPPER);
    TTProbe p = probe_key(e, 1234);
    EXPECT_TRUE(p.hit);
    EXPECT_EQ(p.move, 777u);
    EXPECT_EQ(p.flag, TT_UPPER);
    EXPECT_EQ(p.depth, 6);
    EXPECT_EQ(p.value, 20);
    EXPECT_EQ(e.tt_filled, 1u);
}

TEST(TranspositionTable, FifthPositionInTheSameSearchReplacesTheShallowestSlot) {
    Engine& e = fresh_engine(START_FEN);
    const int depths[4] = {5, 2, 7, 2};
    for (int i = 0; i < 4; ++i) store_key(e, bucket_key(e, i), depths[i], 100 + i);
    store_key(e, bucket_key(e, 4), 9, 0);
    EXPECT_FALSE(probe_key(e, bucket_key(e, 1)).hit);  // the first of the two shallowest
    EXPECT_TRUE(probe_key(e, bucket_key(e, 3)).hit);
    TTProbe p = probe_key(e, bucket_key(e, 4));
    EXPECT_TRUE(p.hit);
    EXPECT_EQ(p.move, 0u);  // another position's move is not inherited
    EXPECT_EQ(e.tt_filled, 4u);
}

TEST(TranspositionTable, LaterSearchReplacesShallowestOlderSlotBeforeShallowerCurrentOne) {
    Engine& e = fresh_engine(START_FEN);
    const int depths[4] = {5, 2, 7, 3};
    for (int i = 0; i < 4; ++i) store_key(e, bucket_key(e, i), depths[i], 100 + i);
    advance_generation(e);
    store_key(e, bucket_key(e, 4), 1, 0);  // takes slot 1 (depth 2, older)
    EXPECT_FALSE(probe_key(e, bucket_key(e, 1)).hit);
    store_key(e, bucket_key(e, 5), 4, 0);  // slot 3 (depth 3), not the current depth-1 slot
    EXPECT_FALSE(probe_key(e, bucket_key(e, 3)).hit);
    EXPECT_TRUE(probe_key(e, bucket_key(e, 4)).hit);
    EXPECT_TRUE(probe_key(e, bucket_key(e, 0)).hit);
    EXPECT_TRUE(probe_key(e, bucket_key(e, 2)).hit);
}

TEST(TranspositionTable, SixteenSearchesLaterOldSlotsCountAsCurrentAgain) {
    Engine& e = fresh_engine(START_FEN);
    const uint32_t start = e.tt_generation;
    const int depths[4] = {5, 2, 7, 3};
    for (int i = 0; i < 4; ++i) store_key(e, bucket_key(e, i), depths[i], 100 + i);
    for (int i = 0; i < 16; ++i) advance_generation(e);
    EXPECT_EQ(e.tt_generation, start);
    store_key(e, bucket_key(e, 4), 9, 0);  // third pass: the overall shallowest
    EXPECT_FALSE(probe_key(e, bucket_key(e, 1)).hit);
}

TEST(TranspositionTable, MateScoresAreStoredRelativeToTheStoringNode) {
    Engine& e = fresh_engine(START_FEN);
    store_key(e, 42, 3, 0, 29990, TT_EXACT, 5);
    TTProbe at5 = probe_key(e, 42, 5);
    EXPECT_EQ(at5.raw_value, 29994);
    EXPECT_EQ(at5.value, 29990);
    EXPECT_EQ(probe_key(e, 42, 3).value, 29992);

    store_key(e, 43, 3, 0, -29990, TT_EXACT, 5);
    EXPECT_EQ(probe_key(e, 43, 5).raw_value, -29994);
    EXPECT_EQ(probe_key(e, 43, 3).value, -29992);

    // Table wins lose a point per ply like mates; the band starts above TB_WIN_BOUND.
    store_key(e, 44, 3, 0, TB_WIN_SCORE - 5, TT_EXACT, 5);
    EXPECT_EQ(probe_key(e, 44, 5).raw_value, TB_WIN_SCORE - 1);
    EXPECT_EQ(probe_key(e, 44, 3).value, TB_WIN_SCORE - 3);
    store_key(e, 45, 3, 0, 5 - TB_WIN_SCORE, TT_EXACT, 5);
    EXPECT_EQ(probe_key(e, 45, 3).value, 3 - TB_WIN_SCORE);
    store_key(e, 46, 3, 0, TB_WIN_BOUND, TT_EXACT, 5);  // the bound itself is an ordinary score
    EXPECT_EQ(probe_key(e, 46, 3).value, TB_WIN_BOUND);
}

TEST(TranspositionTable, UntouchedSlotMatchingKeyZeroIsAMiss) {
    Engine& e = fresh_engine(START_FEN);
    TTProbe p = probe_key(e, 0);
    EXPECT_FALSE(p.hit);
    EXPECT_EQ(p.move, 0u);
}

TEST(TranspositionTable, HashfullFromClearedToFull) {
    Engine& e = fresh_engine(START_FEN);
    EXPECT_EQ(hashfull(e), 0.0);
    const uint32_t slots = e.tt_buckets * 4;
    for (uint32_t i = 0; i < slots; ++i) store_key(e, i, 1, 0);
    EXPECT_EQ(e.tt_filled, slots);
    EXPECT_DOUBLE_EQ(hashfull(e), 1000.0);
    clear_tt(e);
    EXPECT_EQ(hashfull(e), 0.0);
    EXPECT_FALSE(probe_key(e, 7).hit);
}

TEST(TranspositionTable, EntriesForRoundsUpToPowersOfTwo) {
    struct Row {
        uint32_t mb, size, count;
    } rows[] = {
        {100, 64, 2097152}, {128, 64, 2097152},  {3, 16, 262144},         {1, 64, 16384},
        {1, 16, 65536},     {8192, 64, 134217728}, {8192, 16, 536870912}, {0, 64, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(entries_for(r.mb, r.size), r.count) << r.mb << " MB of " << r.size;
}

TEST(TranspositionTable, ResizeGivesAnEmptyTableOfTheNewSize) {
    Engine& e = fresh_engine(START_FEN);
    store_key(e, 99, 1, 5);
    ASSERT_TRUE(resize_tt(e, 2));
    EXPECT_EQ(e.tt_buckets, 32768u);
    EXPECT_EQ(e.tt_mask, 32767u);
    EXPECT_EQ(e.tt_size_mb, 2u);
    EXPECT_EQ(e.tt_filled, 0u);
    EXPECT_FALSE(probe_key(e, 99).hit);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// The address space in use now, in bytes.
size_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * 4096;
}

// Resizes under an address-space limit of headroom bytes above the present use.
bool resize_with_headroom(Engine& e, uint32_t megabytes, size_t headroom) {
    rlimit old_limit;
    getrlimit(RLIMIT_AS, &old_limit);
    rlimit tight = old_limit;
    tight.rlim_cur = address_space_in_use() + headroom;
    setrlimit(RLIMIT_AS, &tight);
    const bool ok = resize_tt(e, megabytes);
    setrlimit(RLIMIT_AS, &old_limit);
    return ok;
}

TEST(TranspositionTable, FailedResizeLeavesAUsableTable) {
    Engine& e = fresh_engine(START_FEN);
    // Room for less than the 256 MB asked for: a smaller power of two is taken.
    EXPECT_FALSE(resize_with_headroom(e, 256, size_t(48) << 20));
    ASSERT_NE(e.tt_entries, nullptr);
    EXPECT_LT(e.tt_buckets, entries_for(256, 64));
    EXPECT_GE(e.tt_buckets, 16384u);
    EXPECT_EQ(e.tt_mask, e.tt_buckets - 1);
    store_key(e, 77, 3, 9);
    EXPECT_EQ(probe_key(e, 77).move, 9u);

    // No room beyond the old table: the old one is released first, so a
    // table as large is had again, empty.
    const uint32_t buckets = e.tt_buckets;
    EXPECT_FALSE(resize_with_headroom(e, 256, 0));
    ASSERT_NE(e.tt_entries, nullptr);
    EXPECT_EQ(e.tt_buckets, buckets);
    EXPECT_EQ(probe_key(e, 77).move, 0u);
}

// A resize releases the old table before it takes the new one: growing from
// 64 to 128 MB needs room for 128 MB, not 192; the same size again needs none.
TEST(TranspositionTable, ResizeReleasesTheOldTableFirst) {
    Engine& e = fresh_engine(START_FEN);
    ASSERT_TRUE(resize_tt(e, 64));
    EXPECT_TRUE(resize_with_headroom(e, 128, size_t(72) << 20));
    EXPECT_EQ(e.tt_buckets, entries_for(128, 64));
    store_key(e, 77, 3, 9);
    EXPECT_TRUE(resize_with_headroom(e, 128, 0));
    EXPECT_EQ(e.tt_buckets, entries_for(128, 64));
    EXPECT_FALSE(probe_key(e, 77).hit);
    ASSERT_TRUE(resize_tt(e, 1));
}
#endif

}  // namespace
