// Option parsing: the FEN_Version names, "setoption" values and their
// effect on the option fields and the table sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/tables.h"
#include "eval/eval.h"
#include "protocol/uci/uci.h"
#include "search/tt.h"

namespace {

// Passes option text to setoption and checks its verdict, the engine fields it may change and the
// messages it prints; two tests outside the fixture cover the notation names and the announced
// option list. Each fixture test starts with a new engine holding default options and tables of
// default size. Inside a test the rows run in order on that one engine, so a row's expected values
// often include what earlier rows set. A refused option has to return false and leave the fields
// as they were.
struct OptionsTest : testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Engine& e = *engine;

    void SetUp() override {
        engine_init(e, PROTOCOL_UCI);
        // The tables keep their default sizes here, because several tests compare against those
        // counts to show that nothing was resized.
        allocate_tables(e);
    }
    void TearDown() override {
        // The tables are released by hand while the engine still exists; the engine itself goes
        // later, with the fixture's members.
        free_tt(e);
        free_eval_cache(e);
        free_pawn_cache(e);
    }
    // The tokens after "setoption", as the command loop hands them over.
    bool set(const char* rest) {
        // The tokenizer is given the engine's own line buffer, so the constant text is copied
        // there first.
        std::snprintf(e.input.line, sizeof e.input.line, "%s", rest);
        Tokenizer t = tokenize(e.input.line);
        return setoption(e, t);
    }
    // set, and what it printed.
    std::string set_printing(const char* rest, bool& taken) {
        testing::internal::CaptureStdout();
        // The verdict leaves through the reference because the return value is the captured text.
        taken = set(rest);
        // Moves anything still in the stdio buffer into the capture before it is read.
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// Only the four announced names, exactly: anything else names no notation.
TEST(FenVersionFromText, TakesOnlyTheAnnouncedNames) {
    // The wrong names differ in kind: letters added (Standardish), cut short (Chess), wrong case
    // (standard) and empty. Each must give -1, so neither a prefix match nor a match without
    // regard to case would pass.
    struct Row {
        const char* text;
        int version;
    } rows[] = {{"Standard", 0}, {"Standardish", -1}, {"X-FEN", 1},     {"X-FENs", -1}, {"Chess960", 2},
                {"Chess960x", -1}, {"Arena", 3},      {"Chess", -1},    {"standard", -1}, {"chess960", -1},
                {"", -1}};
    for (const Row& r : rows) EXPECT_EQ(fen_version_from_text(r.text), r.version) << r.text;
}

TEST_F(OptionsTest, DefaultTablesHoldTheirPowerOfTwoCounts) {
    // These are 2 to the power of 21, 18 and 14.
    EXPECT_EQ(e.tt_buckets, 2097152u);
    EXPECT_EQ(e.eval_cache_count, 262144u);
    EXPECT_EQ(e.pawn_cache_count, 16384u);
}

TEST_F(OptionsTest, TableSizesResizeOnlyTheirTable) {
    // Sizes are given in megabytes and end up as power-of-two counts, so 100 leaves the bucket
    // count at the default 2097152. The rows add up: once Hash is 1, the rows for the other two
    // tables must still find 16384 buckets.
    struct Row {
        const char* line;
        uint32_t tt_buckets, eval_cache_count, pawn_cache_count;
    } rows[] = {{"name Hash value 100", 2097152, 262144, 16384},
                {"name Hash value 1", 16384, 262144, 16384},
                {"name Eval_Cache_MB value 1", 16384, 65536, 16384},
                {"name Pawn_Info_Cache_MB value 2", 16384, 65536, 32768}};
    for (const Row& r : rows) {
        EXPECT_TRUE(set(r.line)) << r.line;
        EXPECT_EQ(e.tt_buckets, r.tt_buckets) << r.line;
        // The mask must follow every resize. With a power-of-two count, count - 1 has all lower
        // bits set: 16384 buckets give 16383, the last index. A mask left over from a larger table
        // would reach past the end.
        EXPECT_EQ(e.tt_mask, r.tt_buckets - 1) << r.line;
        EXPECT_EQ(e.eval_cache_count, r.eval_cache_count) << r.line;
        EXPECT_EQ(e.pawn_cache_count, r.pawn_cache_count) << r.line;
    }
}

TEST_F(OptionsTest, SizesOfZeroNegativeOrMissingAreRefusedAndChangeNothing) {
    // Covers a number out of range, text that is no number, "value" with nothing behind it, and a
    // name with no "value" at all.
    const char* refused[] = {"name Hash value 0", "name Hash value -5", "name Hash value", "name Hash",
                             "name Eval_Cache_MB value abc", "name Pawn_Info_Cache_MB value -1"};
    for (const char* line : refused) {
        EXPECT_FALSE(set(line)) << line;
        EXPECT_EQ(e.tt_buckets, 2097152u) << line;
        EXPECT_EQ(e.eval_cache_count, 262144u) << line;
        EXPECT_EQ(e.pawn_cache_count, 16384u) << line;
        // Guards against a resize that frees the old table before it looks at the value.
        EXPECT_NE(e.tt_entries, nullptr);
    }
}

TEST_F(OptionsTest, MultiPvIsKeptWithinTheTenLines) {
    // Numbers outside the range are mostly clamped: 50 gives 10 and -4 gives 1. Zero is the
    // exception: it is refused and keeps the 3 from the row before. A missing value is refused too
    // and keeps the 1.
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
    // Both options write fen_version. UCI_Chess960 true gives 2, the same as FEN_Version Chess960,
    // and false brings back 0. UCI_Chess960 without a value is accepted, whereas FEN_Version
    // without one is refused; both leave the 2 in place.
    struct Row {
        const char* line;
        bool accepted;
        int fen_version;
    } rows[] = {{"name FEN_Version value X-FEN", true, 1},  {"name FEN_Version value Arena", true, 3},
                {"name FEN_Version value Standard", true, 0}, {"name UCI_Chess960 value true", true, 2},
                {"name UCI_Chess960", true, 2},               {"name UCI_Chess960 value false", true, 0},
                {"name FEN_Version value Chess960", true, 2}, {"name UCI_Chess960 value maybe", false, 2},
                {"name FEN_Version", false, 2}};
    for (const Row& r : rows) {
        EXPECT_EQ(set(r.line), r.accepted) << r.line;
        EXPECT_EQ(e.fen_version, r.fen_version) << r.line;
    }
}

TEST_F(OptionsTest, RefusedAndValueFreeOptions) {
    // info_depth starts at 1 and must hold through the refused rows and the accepted Ponder row.
    // Zero is a valid value for Info_Depth, unlike for Hash.
    struct Row {
        const char* line;
        bool accepted;
        int info_depth;
    } rows[] = {{"name UCI_ShowCurrLine value true", false, 1}, {"name NoSuchOption value 1", false, 1},
                {"name", false, 1},
                {"", false, 1},
                {"name Ponder value false", true, 1},
                {"name Info_Depth value 0", true, 0},
                {"name Info_Depth value 12", true, 12}};
    for (const Row& r : rows) {
        EXPECT_EQ(set(r.line), r.accepted) << r.line;
        EXPECT_EQ(e.info_depth, r.info_depth) << r.line;
    }
    EXPECT_EQ(e.multipv, 1);
    EXPECT_EQ(e.fen_version, 0);
}

TEST_F(OptionsTest, ClearHashEmptiesAllThreeTables) {
    // The planted entries lie away from the start of their tables, in bucket 5 and at index 9, so
    // clearing only the first entries would not pass. The pawn cache is checked by its fill
    // counter alone.
    e.tt_entries[5].slot[2] = TTEntry{123, 456};
    e.tt_filled = 7;
    e.eval_cache_entries[9] = EvalCacheEntry{42, 17, EVAL_CLASSIC};
    e.eval_cache_filled = 3;
    e.pawn_cache_filled = 2;
    EXPECT_TRUE(set("name Clear_Hash"));
    EXPECT_EQ(e.tt_entries[5].slot[2].key, 0u);
    EXPECT_EQ(e.eval_cache_entries[9].key, 0u);
    EXPECT_EQ(e.tt_filled, 0u);
    EXPECT_EQ(e.eval_cache_filled, 0u);
    EXPECT_EQ(e.pawn_cache_filled, 0u);
}

// A value that is not one the option announces changes nothing and is
// reported in one line naming the option and the value; so is an unknown name.
TEST_F(OptionsTest, RefusedValuesAndNamesAreReportedAndChangeNothing) {
    // A number must be one to its last character: 64MB and 1500x are refused, not read as 64 and
    // 1500. UCI_Elo refuses 499 and 2151, just outside its scale, instead of clamping them. "Move
    // Overheads" shows that a known name with a letter added is unknown, and that names with
    // blanks are reported whole.
    struct Row {
        const char* line;
        const char* message;
    } rows[] = {
        {"name FEN_Version value chess960", "info string Error: invalid value chess960 for option FEN_Version\n"},
        {"name FEN_Version value Chess960x", "info string Error: invalid value Chess960x for option FEN_Version\n"},
        {"name UCI_Chess960 value True", "info string Error: invalid value True for option UCI_Chess960\n"},
        {"name Ponder value maybe", "info string Error: invalid value maybe for option Ponder\n"},
        {"name Syzygy50MoveRule value 1", "info string Error: invalid value 1 for option Syzygy50MoveRule\n"},
        {"name MultiPV value three", "info string Error: invalid value three for option MultiPV\n"},
        {"name Hash value 64MB", "info string Error: invalid value 64MB for option Hash\n"},
        {"name Move Overhead value -", "info string Error: invalid value - for option Move Overhead\n"},
        {"name Hash value 0", "info string Error: invalid value 0 for option Hash\n"},
        {"name UCI_Elo value 499", "info string Error: invalid value 499 for option UCI_Elo\n"},
        {"name UCI_Elo value 2151", "info string Error: invalid value 2151 for option UCI_Elo\n"},
        {"name UCI_Elo value 1500x", "info string Error: invalid value 1500x for option UCI_Elo\n"},
        {"name UCI_LimitStrength value 1", "info string Error: invalid value 1 for option UCI_LimitStrength\n"},
        {"name FEN_Version", "info string Error: option FEN_Version needs a value\n"},
        {"name NoSuchOption value 1", "info string Error: unknown option NoSuchOption\n"},
        {"name Move Overheads value 1", "info string Error: unknown option Move Overheads\n"},
        {"name", "info string Error: setoption without an option name\n"},
    };
    for (const Row& r : rows) {
        // Starts as the opposite of the expected verdict, so the false must come from the call.
        bool taken = true;
        EXPECT_EQ(set_printing(r.line, taken), r.message) << r.line;
        EXPECT_FALSE(taken) << r.line;
        EXPECT_EQ(e.fen_version, 0) << r.line;
        // The notation is kept in two fields, and a refused value may change neither.
        EXPECT_EQ(e.option_fen_version, 0) << r.line;
        EXPECT_EQ(e.multipv, 1) << r.line;
        EXPECT_EQ(e.tt_buckets, 2097152u) << r.line;
        EXPECT_EQ(e.move_overhead, DEFAULT_MOVE_OVERHEAD_MS) << r.line;
        EXPECT_TRUE(e.syzygy_rule50) << r.line;
        EXPECT_FALSE(e.limit_strength) << r.line;
        // An untouched level stands at the top of its scale.
        EXPECT_EQ(e.uci_elo, LEVEL_ELO_MAX) << r.line;
    }
}

// The level: both ends of the scale and the classic top between them are
// taken, and a refused value leaves the level that was set before.
TEST_F(OptionsTest, LevelTakesItsWholeScale) {
    EXPECT_TRUE(set("name UCI_LimitStrength value true"));
    EXPECT_TRUE(e.limit_strength);
    EXPECT_TRUE(set("name UCI_Elo value 500"));
    EXPECT_EQ(e.uci_elo, 500);
    // The lower-case name must reach the same option as UCI_Elo.
    EXPECT_TRUE(set("name uci_elo value 1350"));
    EXPECT_EQ(e.uci_elo, 1350);
    bool taken = true;
    // 3000 lies above the top of 2150 and is refused, not cut to it, so 1350 stays.
    EXPECT_EQ(set_printing("name UCI_Elo value 3000", taken), "info string Error: invalid value 3000 for option UCI_Elo\n");
    EXPECT_FALSE(taken);
    EXPECT_EQ(e.uci_elo, 1350);
    EXPECT_TRUE(set("name UCI_Elo value 1950"));
    EXPECT_EQ(e.uci_elo, 1950);
    EXPECT_TRUE(set("name UCI_Elo value 2150"));
    EXPECT_EQ(e.uci_elo, 2150);
    EXPECT_TRUE(set("name UCI_LimitStrength value false"));
    EXPECT_FALSE(e.limit_strength);
}

// Names are matched without regard to case, as the UCI protocol asks, and may
// hold blanks; values keep their announced spelling.
TEST_F(OptionsTest, NamesIgnoreCase) {
    bool taken = false;
    // An accepted option prints nothing, so the captured text is empty.
    EXPECT_EQ(set_printing("name multipv value 3", taken), "");
    EXPECT_TRUE(taken);
    EXPECT_EQ(e.multipv, 3);
    EXPECT_TRUE(set("name fen_version value Arena"));
    EXPECT_EQ(e.fen_version, 3);
    EXPECT_TRUE(set("name uci_chess960 value true"));
    EXPECT_EQ(e.fen_version, 2);
    EXPECT_TRUE(set("name HASH value 1"));
    EXPECT_EQ(e.tt_buckets, 16384u);
    // The name holds a blank, so it has to be read up to the word "value" and not as a single
    // token.
    EXPECT_TRUE(set("name move overhead value 120"));
    EXPECT_EQ(e.move_overhead, 120);
}

TEST_F(OptionsTest, MoveOverheadIsHeldToItsRange) {
    // Numbers out of range are accepted and clamped, unlike those for UCI_Elo: 99999 becomes 5000
    // and -3 becomes 0.
    struct Row {
        const char* line;
        int overhead;
    } rows[] = {{"name Move Overhead value 0", 0},       {"name Move Overhead value 5000", 5000},
                {"name Move Overhead value 99999", 5000}, {"name Move Overhead value -3", 0},
                {"name Move Overhead value 45", 45}};
    for (const Row& r : rows) {
        EXPECT_TRUE(set(r.line)) << r.line;
        EXPECT_EQ(e.move_overhead, r.overhead) << r.line;
    }
}

// The option list comes from the table: each kind in its announced form.
TEST(UciIdentity, AnnouncesEveryOption) {
    // The list is printed without an Engine, so this test needs no fixture and no tables.
    testing::internal::CaptureStdout();
    print_uci_identity();
    const std::string out = testing::internal::GetCapturedStdout();
    // The Hash text stops after "default ", which leaves its default size open. Texts that end in
    // a newline fix the whole rest of their line. The last one spans five options and the closing
    // uciok, so it also fixes their order: inserting an option among them means changing this
    // text.
    for (const char* line : {"option name Hash type spin default ", "option name Clear_Hash type button\n",
                             "option name FEN_Version type combo var Standard var X-FEN var Chess960 var Arena "
                             "default Standard\n",
                             "option name UCI_Chess960 type check default false\n",
                             "option name SyzygyPath type string default <empty>\n",
                             "option name Move Overhead type spin default 30 min 0 max 5000\n",
                             "option name BookFile type string default <empty>\n"
                             "option name UCI_LimitStrength type check default false\n"
                             "option name UCI_Elo type spin default 2150 min 500 max 2150\n"
                             "option name Use NNUE type check default true\n"
                             "option name EvalFile type string default <internal>\nuciok\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

}  // namespace
