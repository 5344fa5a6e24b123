// The evaluation cache and the memory of both caches.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "board/fen.h"
#include "engine/tables.h"
#include "eval/eval.h"
#include "search/tt.h"

namespace {

// A full window of -INF to INF is never cut short by the lazy exit, so evaluate computes the whole
// sum and stores it, which the counts below rely on.
constexpr int INF = 30000;

// GoogleTest builds a new fixture for each test, so every test starts with its own engine and 1 MB
// tables and can compare the counters with absolute numbers.
struct Caches : testing::Test {
    std::unique_ptr<Engine> owner = std::make_unique<Engine>();
    // Members are initialised in declaration order, so owner has to stay above this reference.
    Engine& e = *owner;
    void SetUp() override {
        ASSERT_TRUE(resize_eval_cache(e, 1));
        ASSERT_TRUE(resize_pawn_cache(e, 1));
    }
    void TearDown() override {
        free_eval_cache(e);
        free_pawn_cache(e);
    }
    // Only the position changes here; cache contents and counters carry over from one call to the
    // next, as the replacement test needs.
    void set(const char* fen) {
        int version = 0;
        ASSERT_TRUE(parse_fen(e.position, fen, version)) << fen;
    }
};

const char* const FIRST = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
const char* const SECOND = "4k3/8/8/3q4/8/8/5PPP/6K1 w - - 0 1";

TEST_F(Caches, SizesAreRoundedPowersOfTwoAndZeroed) {
    ASSERT_TRUE(resize_eval_cache(e, 3));
    EXPECT_EQ(e.eval_cache_count, entries_for(3, 16));
    // A slot is found by key & mask, so count - 1 reaches every slot only while the count is a
    // power of two.
    EXPECT_EQ(e.eval_cache_mask, e.eval_cache_count - 1);
    EXPECT_EQ(e.eval_cache_mb, 3u);
    ASSERT_TRUE(resize_pawn_cache(e, 2));
    EXPECT_EQ(e.pawn_cache_count, entries_for(2, 64));
    EXPECT_EQ(e.pawn_cache_mask, e.pawn_cache_count - 1);
    // Key 0 marks an empty slot. ASSERT stops at the first bad entry instead of reporting each
    // one.
    for (uint32_t i = 0; i < e.eval_cache_count; i++) ASSERT_EQ(e.eval_cache_entries[i].key, 0u);
    for (uint32_t i = 0; i < e.pawn_cache_count; i++) ASSERT_EQ(e.pawn_cache_entries[i].key, 0u);
    // Smaller sizes replace larger tables too.
    ASSERT_TRUE(resize_eval_cache(e, 1));
    EXPECT_EQ(e.eval_cache_count, entries_for(1, 16));
    ASSERT_TRUE(resize_pawn_cache(e, 1));
    EXPECT_EQ(e.pawn_cache_count, entries_for(1, 64));
}

TEST_F(Caches, AStoredValueServesAnyLaterWindow) {
    set(FIRST);
    const int value = evaluate(e, -INF, INF);
    EXPECT_EQ(e.eval_cache_filled, 1u);
    // The narrow window is answered from the entry stored by the first call. Three calls thus give
    // two hits, and the pawn structure is asked for just once.
    EXPECT_EQ(evaluate(e, value - 1, value + 1), value);
    EXPECT_EQ(evaluate(e, -INF, INF), value);
    EXPECT_EQ(e.stats.eval_calls, 3u);
    EXPECT_EQ(e.stats.eval_cache_hits, 2u);
    EXPECT_EQ(e.stats.pawn_eval_calls, 1u);
}

TEST_F(Caches, SharedSlotsReplaceEachOther) {
    // With mask 0 every key lands in slot 0, so any two positions collide.
    e.eval_cache_mask = 0;
    set(FIRST);
    const int first = evaluate(e, -INF, INF);
    set(SECOND);
    evaluate(e, -INF, INF);
    set(FIRST);
    // SECOND has overwritten the slot, so the key comparison must miss and the value is computed
    // afresh. Replacing an occupied slot leaves the filled count at 1.
    EXPECT_EQ(evaluate(e, -INF, INF), first);
    EXPECT_EQ(e.stats.eval_cache_hits, 0u);
    EXPECT_EQ(e.stats.pawn_eval_calls, 3u);
    EXPECT_EQ(e.eval_cache_filled, 1u);
}

TEST_F(Caches, ClearingEmptiesBothAndResetsTheCounters) {
    set(FIRST);
    evaluate(e, -INF, INF);
    ASSERT_EQ(e.eval_cache_filled, 1u);
    ASSERT_EQ(e.pawn_cache_filled, 1u);
    clear_eval_cache(e);
    clear_pawn_cache(e);
    EXPECT_EQ(e.eval_cache_filled, 0u);
    EXPECT_EQ(e.pawn_cache_filled, 0u);
    // The pawn cache is consulted only after an evaluation miss, so zero pawn hits prove something
    // only together with zero evaluation hits.
    evaluate(e, -INF, INF);
    EXPECT_EQ(e.stats.eval_cache_hits, 0u);
    EXPECT_EQ(e.stats.pawn_cache_hits, 0u);
}

TEST_F(Caches, ResizingDropsTheOldContents) {
    set(FIRST);
    evaluate(e, -INF, INF);
    ASSERT_TRUE(resize_eval_cache(e, 2));
    ASSERT_TRUE(resize_pawn_cache(e, 2));
    EXPECT_EQ(e.eval_cache_filled, 0u);
    evaluate(e, -INF, INF);
    EXPECT_EQ(e.stats.eval_cache_hits, 0u);
    EXPECT_EQ(e.stats.pawn_cache_hits, 0u);
}

// No fixture here: the tables were never allocated, so each call meets a null pointer and must
// leave it null.
TEST(AbsentCaches, ClearAndFreeDoNothing) {
    auto e = std::make_unique<Engine>();
    clear_eval_cache(*e);
    clear_pawn_cache(*e);
    free_eval_cache(*e);
    free_pawn_cache(*e);
    EXPECT_EQ(e->eval_cache_entries, nullptr);
    EXPECT_EQ(e->pawn_cache_entries, nullptr);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Address space limited to a little above what the process holds, so the
// largest tables cannot be had.
struct AddressSpaceLimit {
    rlimit saved{};
    AddressSpaceLimit() {
        getrlimit(RLIMIT_AS, &saved);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            // The first field of statm is the total virtual size in pages, the quantity RLIMIT_AS
            // restricts.
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        rlimit tight = saved;
        // Leaves 256 MB of headroom: 10000 pages of 4096 bytes give 40960000 + 268435456 =
        // 309395456 bytes. Only the soft limit is lowered, so the destructor may raise it again
        // without privileges.
        tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        setrlimit(RLIMIT_AS, &tight);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
};

TEST_F(Caches, AFailedAllocationLeavesAUsableTable) {
    const uint32_t old_eval = e.eval_cache_count, old_pawn = e.pawn_cache_count;
    {
        // The inner scope lifts the limit before the checks and evaluations that follow.
        AddressSpaceLimit limit;
        EXPECT_FALSE(resize_eval_cache(e, 8192));
        EXPECT_FALSE(resize_pawn_cache(e, 8192));
        // Without an old table a smaller one is taken.
        free_eval_cache(e);
        EXPECT_FALSE(resize_eval_cache(e, 8192));
    }
    // How much fits depends on the process, so the count is only bounded: at least the old table,
    // less than the 8192 MB one.
    EXPECT_GE(e.pawn_cache_count, old_pawn);
    EXPECT_LT(e.pawn_cache_count, entries_for(8192, 64));
    EXPECT_EQ(e.pawn_cache_mask, e.pawn_cache_count - 1);
    ASSERT_NE(e.eval_cache_entries, nullptr);
    EXPECT_GE(e.eval_cache_count, old_eval);
    EXPECT_LT(e.eval_cache_count, entries_for(8192, 16));
    EXPECT_EQ(e.eval_cache_mask, e.eval_cache_count - 1);
    EXPECT_EQ(e.eval_cache_filled, 0u);
    set(FIRST);
    const int value = evaluate(e, -INF, INF);
    EXPECT_EQ(evaluate(e, -INF, INF), value);
    EXPECT_EQ(e.stats.eval_cache_hits, 1u);
}
#endif

}  // namespace
