// The UCI line handler without running a search: the limits a "go" line
// records, the root list of "searchmoves", "debug", and the commands held
// back while a search runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "board/position.h"
#include "engine/tables.h"
#include "eval/eval.h"
#include "protocol/uci/uci.h"
#include "search/tt.h"

namespace {

// Feeds single UCI lines to the handler and checks what they leave in the engine: the recorded
// limits, the root move list at ply 0, the debug flag, the position, the tables and the queue of
// held lines. Each test has its own Engine on the heap, initialised and given small tables before
// the test and stripped of them afterwards. A go line is judged by its traces alone, with
// stop_search turning false as the sign that it was accepted. Where a running search is needed,
// the test sets the two search flags itself.
struct CommandsTest : testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Engine& e = *engine;

    void SetUp() override {
        engine_init(e, PROTOCOL_UCI);
        // The sizes go between the two calls: after engine_init has put the engine in its starting
        // state, and before allocate_tables builds the tables.
        e.tt_size_mb = e.eval_cache_mb = e.pawn_cache_mb = 1;
        allocate_tables(e);
    }
    void TearDown() override {
        free_tt(e);
        free_eval_cache(e);
        free_pawn_cache(e);
    }
    void line(const char* text) {
        // The handler takes its text from the engine's input buffer, not from an argument. Text
        // longer than the buffer would be cut short.
        std::snprintf(e.input.line, sizeof e.input.line, "%s", text);
        uci_handle_line(e);
    }
    uint64_t start_key() {
        auto start = std::make_unique<Position>();
        set_start_position(*start);
        return start->hash_key;
    }
};

TEST_F(CommandsTest, GoRecordsEveryLimit) {
    // Values too large are clamped, not refused: depth 100 becomes 64, and a node count beyond 32
    // bits becomes INT32_MAX. The negative clock is kept as given.
    line("go wtime 60000 btime -5 winc 100 binc 0 movestogo 7 depth 100 nodes 99999999999 mate 3 movetime 250 infinite ponder");
    const SearchLimits& l = e.limits;
    EXPECT_FALSE(e.stop_search);
    EXPECT_EQ(l.wtime, 60000);
    EXPECT_EQ(l.btime, -5);
    EXPECT_EQ(l.winc, 100);
    EXPECT_EQ(l.binc, 0);
    EXPECT_EQ(l.movestogo, 7);
    EXPECT_EQ(l.depth, 64);
    EXPECT_EQ(l.nodes, INT32_MAX);
    EXPECT_EQ(l.mate, 3);
    EXPECT_EQ(l.movetime, 250);
    EXPECT_TRUE(l.infinite);
    EXPECT_TRUE(e.pondering);
    EXPECT_TRUE(l.time_given[WHITE]);
    EXPECT_TRUE(l.time_given[BLACK]);
}

TEST_F(CommandsTest, MissingValueEndsTheLineKeepingEarlierLimits) {
    // time_given separates a clock that was never set from one at zero: wtime reads 0 here either
    // way.
    line("go depth 5 wtime");
    EXPECT_FALSE(e.stop_search);
    EXPECT_EQ(e.limits.depth, 5);
    EXPECT_EQ(e.limits.wtime, 0);
    EXPECT_FALSE(e.limits.time_given[WHITE]);
    // The line before cleared stop_search, so this one must set it again, and the go behind stop
    // must not undo that.
    line("stop go");
    EXPECT_TRUE(e.stop_search);
}

// Unknown words are skipped; a value word followed by another word of go, or
// by nothing, takes no value (the next word keeps its own meaning).
TEST_F(CommandsTest, GoSkipsUnknownWordsAndLimitsWithoutValues) {
    // In the fourth case wtime takes 1000, bogus and 7 are passed over, btime takes 900, and the
    // closing movestogo stays 0.
    const struct Case {
        const char* line;
        int32_t movetime, movestogo, depth, wtime, btime;
        int searchmoves;  // root moves listed, 0 = none
    } cases[] = {
        {"go foo movetime 300", 300, 0, 0, 0, 0, 0},
        {"go movestogo searchmoves b2b3", 0, 0, 0, 0, 0, 1},
        {"go depth movetime 200", 200, 0, 0, 0, 0, 0},
        {"go wtime 1000 bogus 7 btime 900 movestogo", 0, 0, 0, 1000, 900, 0},
        {"go searchmoves e2e4 d2d4 movestogo 5 depth 3", 0, 5, 3, 0, 0, 2},
        {"go movetime", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The cases share one engine: the first leaves movetime at 300 and the second expects 0.
        reset_search_state(e);
        line(c.line);
        EXPECT_FALSE(e.stop_search);
        EXPECT_EQ(e.limits.movetime, c.movetime);
        EXPECT_EQ(e.limits.movestogo, c.movestogo);
        EXPECT_EQ(e.limits.depth, c.depth);
        EXPECT_EQ(e.limits.wtime, c.wtime);
        EXPECT_EQ(e.limits.btime, c.btime);
        EXPECT_EQ(e.limits.searchmoves_given, c.searchmoves > 0);
        if (c.searchmoves) {
            EXPECT_EQ(e.ply_frames[0].moves.count, c.searchmoves);
        }
    }
}

TEST_F(CommandsTest, SearchmovesTakesLegalMovesToTheNextWordOfGo) {
    line("go searchmoves e2e4 d2d4 e2e4 depth 5");
    const MoveList& root = e.ply_frames[0].moves;
    // "depth" is no move: it ends the list and sets its limit.
    EXPECT_EQ(e.limits.depth, 5);
    EXPECT_TRUE(e.limits.searchmoves_given);
    // e2e4 is named twice but listed once, so three words give two entries.
    ASSERT_EQ(root.end - root.begin, 2);
    EXPECT_EQ(root.count, 2);
    EXPECT_EQ(to_square(root.begin[0].move), E4);
    EXPECT_EQ(to_square(root.begin[1].move), D4);
    EXPECT_EQ(root.begin[0].score, SCORE_NEVER);
    EXPECT_EQ(root.begin[1].score, 0);
}

TEST_F(CommandsTest, SearchmovesSkipsWhatIsNoLegalMoveAndEndsAtACommandWord) {
    // e2e5 is not legal and is skipped, e2e4 is listed, and "moves" closes the list, so d2d4 is
    // neither listed nor played.
    line("go searchmoves e2e5 e2e4 moves d2d4");
    EXPECT_TRUE(e.limits.searchmoves_given);
    EXPECT_EQ(e.ply_frames[0].moves.count, 1);
    EXPECT_EQ(e.position.undo_count, 0);
    EXPECT_FALSE(e.stop_search);
}

TEST_F(CommandsTest, SearchmovesWithoutALegalMoveLeavesTheWholeRoot) {
    line("go searchmoves e2e5 x");
    EXPECT_FALSE(e.limits.searchmoves_given);
    EXPECT_FALSE(e.stop_search);
}

TEST_F(CommandsTest, DebugSwitch) {
    // Rows run on the state left by the row before: a bare "debug" and "debug yes" both follow a
    // true and must switch it off, while "onward" counts as on.
    struct Row {
        const char* line;
        bool debug;
    } rows[] = {{"debug on", true}, {"debug", false}, {"debug onward", true}, {"debug off", false},
                {"debug on isready", true}, {"debug yes", false}};
    for (const Row& r : rows) {
        line(r.line);
        EXPECT_EQ(e.debug, r.debug) << r.line;
    }
}

TEST_F(CommandsTest, UcinewgameClearsTheTables) {
    // The entry and the counters are planted by hand, as tables that were still empty would pass
    // without being cleared.
    e.tt_entries[3].slot[0] = TTEntry{99, 1};
    e.tt_filled = 1;
    e.eval_cache_filled = 4;
    line("ucinewgame");
    EXPECT_EQ(e.tt_entries[3].slot[0].key, 0u);
    EXPECT_EQ(e.tt_filled, 0u);
    EXPECT_EQ(e.eval_cache_filled, 0u);
}

TEST_F(CommandsTest, PositionWithMovesAndAFreshFen) {
    line("position startpos moves e2e4 e7e5 g1f3");
    EXPECT_EQ(e.position.undo_count, 3);
    EXPECT_EQ(e.position.side, BLACK);
    line("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(e.position.undo_count, 0);
    EXPECT_EQ(e.position.hash_key, start_key());
}

// While a search runs nothing may replace the position or touch the tables:
// such commands wait, in order, and the rest of the line waits with them.
TEST_F(CommandsTest, CommandsThatWouldDisturbASearchAreHeldBack) {
    line("position startpos moves e2e4");
    const uint64_t before = e.position.hash_key;
    // Puts the engine in the state the handler sees during a search, without starting one.
    e.searching = true;
    e.stop_search = false;
    line("position startpos moves d2d4");
    line("setoption name MultiPV value 3");
    // Only the rest of this line is held: debug acts at once, so the queue later yields
    // "printposition" alone.
    line("debug on printposition");
    line("ucinewgame");
    line("isready");
    EXPECT_EQ(e.position.hash_key, before);
    EXPECT_EQ(e.multipv, 1);
    EXPECT_TRUE(e.debug);
    EXPECT_FALSE(e.stop_search);
    for (const char* held : {"position startpos moves d2d4", "setoption name MultiPV value 3", "printposition",
                             "ucinewgame"}) {
        // Each call moves the oldest held line into e.input.line. isready is not among them, so
        // the fifth call finds nothing.
        ASSERT_TRUE(take_deferred_line(e.input, diagnostic_prefix(e)));
        EXPECT_STREQ(e.input.line, held);
    }
    EXPECT_FALSE(take_deferred_line(e.input, diagnostic_prefix(e)));
    line("stop");
    EXPECT_TRUE(e.stop_search);
}

TEST_F(CommandsTest, AnOverlongLineIsRefusedWhole) {
    // The text is a valid go, so only the flag can cause the refusal. The flag is cleared along
    // with it, and the same line then passes.
    e.input.line_too_long = true;
    line("go depth 3");
    EXPECT_TRUE(e.stop_search);
    EXPECT_FALSE(e.input.line_too_long);
    line("go depth 3");
    EXPECT_FALSE(e.stop_search);
}

}  // namespace
