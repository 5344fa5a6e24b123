// Option parsing: the FEN_Version names, "setoption" values and their
// effect on the option fields and the table sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "engine/tables.h"
#include "eval/eval.h"
#include "protocol/uci/uci.h"
#include "search/tt.h"

namespace {

struct OptionsTest : testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Engine& e = *engine;

    void SetUp() override {
        engine_init(e, PROTOCOL_UCI);
        allocate_tables(e);
    }
    void TearDown() override {
        free_tt(e);
        free_eval_cache(e);
        free_pawn_cache(e);
    }
    // The tokens after "setoption", as the command loop hands them over.
    bool set(const char* rest) {
        std::snprintf(e.input_line, sizeof e.input_line, "%s", rest);
        Tokenizer t = tokenize(e.input_line);
        return setoption(e, t);
    }
};

TEST(FenVersionFromText, ComparesOnlyTheStartOfTheName) {
    struct Row {
        const char* text;
        int version;
    } rows[] = {{"Standard", 0}, {"Standardish", 0}, {"X-FEN", 1},   {"X-FENs", 1}, {"Chess960", 2},
                {"Chess960x", 2}, {"Arena", 3},      {"Chess", 3},   {"standard", 3}, {"", 3}};
    for (const Row& r : rows) EXPECT_EQ(fen_version_from_text(r.text), r.version) << r.text;
}

TEST_F(OptionsTest, DefaultTablesHoldTheirPowerOfTwoCounts) {
    EXPECT_EQ(e.tt_buckets, 2097152u);
    EXPECT_EQ(e.eval_cache_count, 262144u);
    EXPECT_EQ(e.pawn_cache_count, 16384u);
}

TEST_F(OptionsTest, TableSizesResizeOnlyTheirTable) {
    EXPECT_TRUE(set("name Hash value 100"));
    EXPECT_EQ(e.tt_buckets, 2097152u);
    EXPECT_TRUE(set("name Hash value 1"));
    EXPECT_EQ(e.tt_buckets, 16384u);
    EXPECT_EQ(e.tt_mask, 16383u);
    EXPECT_TRUE(set("name Eval_Cache_MB value 1"));
    EXPECT_EQ(e.eval_cache_count, 65536u);
    EXPECT_TRUE(set("name Pawn_Info_Cache_MB value 2"));
    EXPECT_EQ(e.pawn_cache_count, 32768u);
    EXPECT_EQ(e.tt_buckets, 16384u);
}

TEST_F(OptionsTest, SizesOfZeroNegativeOrMissingAreRefusedAndChangeNothing) {
    const char* refused[] = {"name Hash value 0", "name Hash value -5", "name Hash value", "name Hash",
                             "name Eval_Cache_MB value abc", "name Pawn_Info_Cache_MB value -1"};
    for (const char* line : refused) {
        EXPECT_FALSE(set(line)) << line;
        EXPECT_EQ(e.tt_buckets, 2097152u) << line;
        EXPECT_EQ(e.eval_cache_count, 262144u) << line;
        EXPECT_EQ(e.pawn_cache_count, 16384u) << line;
        EXPECT_NE(e.tt_entries, nullptr);
    }
}

TEST_F(OptionsTest, MultiPvIsKeptWithinTheTenLines) {
    struct Row {
        const char* line;
        bool accepted;
        int multipv;
    } rows[] = {{"name MultiPV value 3", true, 3},   {"name MultiPV value 0", false, 3},
                {"name MultiPV value 50", true, 10}, {"name MultiPV value -4", true, 1},
                {"name MultiPV value", false, 1},    {"name MultiPV value 10", true, 10}};
    for (const Row& r : rows) {
        EXPECT_EQ(set(r.line), r.accepted) << r.line;
        EXPECT_EQ(e.multipv, r.multipv) << r.line;
    }
}

TEST_F(OptionsTest, CastlingNotationOptions) {
    struct Row {
        const char* line;
        bool accepted;
        int fen_version;
    } rows[] = {{"name FEN_Version value X-FEN", true, 1},  {"name FEN_Version value Arena", true, 3},
                {"name FEN_Version value Standard", true, 0}, {"name UCI_Chess960 value true", true, 2},
                {"name UCI_Chess960", true, 2},               {"name UCI_Chess960 value false", true, 0},
                {"name FEN_Version value Chess960", true, 2}, {"name UCI_Chess960 value maybe", true, 2},
                {"name FEN_Version", false, 2}};
    for (const Row& r : rows) {
        EXPECT_EQ(set(r.line), r.accepted) << r.line;
        EXPECT_EQ(e.fen_version, r.fen_version) << r.line;
    }
}

TEST_F(OptionsTest, RefusedAndValueFreeOptions) {
    EXPECT_FALSE(set("name UCI_ShowCurrLine value true"));
    EXPECT_FALSE(set("name NoSuchOption value 1"));
    EXPECT_FALSE(set("name"));
    EXPECT_FALSE(set(""));
    EXPECT_TRUE(set("name Ponder value false"));
    EXPECT_TRUE(set("name Info_Depth value 0"));
    EXPECT_EQ(e.info_depth, 0);
    EXPECT_TRUE(set("name Info_Depth value 12"));
    EXPECT_EQ(e.info_depth, 12);
    EXPECT_EQ(e.multipv, 1);
    EXPECT_EQ(e.fen_version, 0);
}

TEST_F(OptionsTest, ClearHashEmptiesAllThreeTables) {
    e.tt_entries[5].slot[2] = TTEntry{123, 456};
    e.tt_filled = 7;
    e.eval_cache_entries[9] = EvalCacheEntry{42, 17};
    e.eval_cache_filled = 3;
    e.pawn_cache_filled = 2;
    EXPECT_TRUE(set("name Clear_Hash"));
    EXPECT_EQ(e.tt_entries[5].slot[2].key, 0u);
    EXPECT_EQ(e.eval_cache_entries[9].key, 0u);
    EXPECT_EQ(e.tt_filled, 0u);
    EXPECT_EQ(e.eval_cache_filled, 0u);
    EXPECT_EQ(e.pawn_cache_filled, 0u);
}

}  // namespace
