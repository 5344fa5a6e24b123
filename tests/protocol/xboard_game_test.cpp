// The xboard game record driven line by line through the command handler,
// without a search: clocks and limits, draw claims, table sizes, refused
// positions and moves, and the mode changes around a running search.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "board/fen.h"
#include "core/platform.h"
#include "engine/tables.h"
#include "eval/eval.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "protocol/xboard/features.h"
#include "protocol/xboard/clock.h"
#include "protocol/xboard/xboard.h"
#include "search/tt.h"

namespace {

struct XboardFixture : testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<XboardGame> game = std::make_unique<XboardGame>();
    Engine& e = *engine;
    XboardGame& g = *game;

    XboardFixture() {
        e.protocol = PROTOCOL_XBOARD;
        e.xboard_game = &g;
        e.stop_search = true;
        g.post = true;
        set_start_position(e.position);
    }
    ~XboardFixture() override {
        free_tt(e);
        free_eval_cache(e);
        free_pawn_cache(e);
    }

    // Runs the lines and returns what they printed.
    std::string run(std::initializer_list<const char*> lines) {
        testing::internal::CaptureStdout();
        for (const char* line : lines) {
            std::strcpy(e.input.line, line);
            xboard_handle_line(e);
        }
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

struct LevelCase {
    const char* level;
    int32_t base, increment, mps;
};

TEST_F(XboardFixture, LevelAndNewFillClocksAndLimits) {
    const LevelCase cases[] = {
        {"level 40 5 0", 300000, 0, 40},
        {"level 0 2:30 3", 150000, 3000, 0},
        {"level 1 0:45 0", 45000, 0, 1},
        {"level 0 0:10 0.25", 10000, 250, 0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(run({c.level, "new"}), "");
        for (int colour = WHITE; colour <= BLACK; ++colour) {
            EXPECT_EQ(g.clock[colour].time_left, c.base);
            EXPECT_EQ(g.clock[colour].moves_left, c.mps);
            EXPECT_FALSE(g.clock[colour].running);
        }
        e.position = g.position;
        limits_from_clocks(e);
        EXPECT_EQ(e.limits.wtime, c.base);
        EXPECT_EQ(e.limits.btime, c.base);
        EXPECT_EQ(e.limits.winc, c.increment);
        EXPECT_EQ(e.limits.binc, c.increment);
        EXPECT_EQ(e.limits.movestogo, c.mps);
        EXPECT_EQ(e.limits.movetime, 0);
        EXPECT_TRUE(e.limits.time_given[WHITE] && e.limits.time_given[BLACK]);
    }
}

TEST_F(XboardFixture, FixedMoveTimeKeepsClocksAndGivesNoClock) {
    run({"level 40 5 0", "new", "st 10", "new"});
    EXPECT_EQ(g.move_time, 10000);
    EXPECT_EQ(e.limits.movetime, 10000);
    EXPECT_EQ(g.clock[WHITE].time_left, 300000);
    e.position = g.position;
    limits_from_clocks(e);
    EXPECT_EQ(e.limits.movetime, 10000);
    EXPECT_FALSE(e.limits.time_given[WHITE] || e.limits.time_given[BLACK]);
    run({"st 0.5"});
    EXPECT_EQ(g.move_time, 500);
    // A later level returns to the clocks.
    run({"level 0 1 0"});
    limits_from_clocks(e);
    EXPECT_EQ(e.limits.movetime, 0);
    EXPECT_TRUE(e.limits.time_given[WHITE]);
}

TEST_F(XboardFixture, WithoutLevelTheSearchHasNoClock) {
    run({"new", "sd 4"});
    limits_from_clocks(e);
    EXPECT_EQ(e.limits.depth, 4);
    EXPECT_FALSE(e.limits.time_given[WHITE] || e.limits.time_given[BLACK]);
}

// An interface of protocol version 1 may never give a level: the engine
// still has a clock, without a time control it could presume, until one comes.
TEST_F(XboardFixture, ProtocolOneGivesAClockUntilALevel) {
    xboard_protocol_1(e);
    EXPECT_EQ(run({"random", "easy", "new", "e2e4"}), "");
    EXPECT_EQ(g.position.side, BLACK);
    e.position = g.position;
    limits_from_clocks(e);
    EXPECT_TRUE(e.limits.time_given[WHITE] && e.limits.time_given[BLACK]);
    EXPECT_EQ(e.limits.btime, 300000);
    EXPECT_EQ(e.limits.movestogo, 0);
    EXPECT_EQ(e.limits.binc, 0);
    run({"level 40 1 2", "new"});
    limits_from_clocks(e);
    EXPECT_EQ(e.limits.wtime, 60000);
    EXPECT_EQ(e.limits.movestogo, 40);
    EXPECT_EQ(e.limits.winc, 2000);
}

TEST_F(XboardFixture, ClockSwitchAndNewTimeControlPeriod) {
    run({"level 2 1 0", "new"});
    clock_after_move(e, WHITE);  // clocks not running yet: nothing is charged
    EXPECT_EQ(g.clock[WHITE].moves_left, 1);
    EXPECT_EQ(g.clock[WHITE].time_left, 60000);
    EXPECT_FALSE(g.clock[WHITE].running);
    EXPECT_TRUE(g.clock[BLACK].running);
    g.clock[WHITE].running = false;
    g.clock[BLACK].running = false;
    clock_after_move(e, WHITE);  // second move of the period: a new period begins
    EXPECT_EQ(g.clock[WHITE].moves_left, 2);
    EXPECT_EQ(g.clock[WHITE].time_left, 120000);
    EXPECT_EQ(g.clock[BLACK].time_left, 60000);
}

TEST_F(XboardFixture, RunningClockIsChargedForTheMoveAndGainsTheIncrement) {
    run({"level 0 1 2", "new"});
    g.clock[WHITE].running = true;
    const int32_t long_ago = int32_t(uint32_t(now_ms()) - 100000u);  // more than the whole clock
    e.limits.start_time = long_ago;
    clock_after_move(e, WHITE);
    EXPECT_LT(g.clock[WHITE].time_left, 0);
    EXPECT_GT(g.clock[WHITE].time_left, 62000 - 200000);
    EXPECT_NE(e.limits.start_time, long_ago);
    e.position = g.position;
    limits_from_clocks(e);
    EXPECT_LT(e.limits.wtime, 0);
    EXPECT_TRUE(e.limits.time_given[WHITE]);  // an empty clock still limits: move at once
}

// A game at 5 minutes for 40 moves, the engine playing Black: each move
// charges its mover, and each takeback returns both clocks to the values of
// the ply it goes back to, as the interface restores its own.
TEST_F(XboardFixture, TakebacksReturnTheClocksOfThatPly) {
    run({"level 40 5 0", "new", "playother"});
    auto after = [&](const char* move, uint32_t thought_ms, bool engine) {
        e.limits.start_time = int32_t(uint32_t(now_ms()) - thought_ms);
        if (engine) {
            g.mode = XboardMode::Thinking;
            testing::internal::CaptureStdout();
            xboard_play_move(e, parse_legal_move(move, g.position), 0);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("move ") + move + "\n");
        } else {
            run({(std::string("usermove ") + move).c_str()});
        }
    };
    after("e2e4", 7000, false);
    const XboardClock white_after_e4 = g.clock[WHITE];
    EXPECT_NEAR(white_after_e4.time_left, 293000, 50);
    after("e7e5", 5000, true);
    const XboardClock black_after_e5 = g.clock[BLACK];
    EXPECT_NEAR(black_after_e5.time_left, 295000, 50);
    after("g1f3", 3000, false);
    after("b8c6", 2000, true);
    EXPECT_NEAR(g.clock[WHITE].time_left, 290000, 100);
    EXPECT_NEAR(g.clock[BLACK].time_left, 293000, 100);
    EXPECT_EQ(g.clock[WHITE].moves_left, 38);

    // "remove" on White's move: back to 1. e4 e5 with White's clock running.
    run({"remove"});
    EXPECT_EQ(g.position.undo_count, 2);
    EXPECT_EQ(g.clock[WHITE].time_left, white_after_e4.time_left);
    EXPECT_EQ(g.clock[BLACK].time_left, black_after_e5.time_left);
    EXPECT_EQ(g.clock[WHITE].moves_left, 39);
    EXPECT_EQ(g.clock[BLACK].moves_left, 39);
    EXPECT_TRUE(g.clock[WHITE].running);
    EXPECT_FALSE(g.clock[BLACK].running);

    // In force mode, one ply at a time, back to the start.
    run({"force", "undo"});
    EXPECT_EQ(g.clock[WHITE].time_left, white_after_e4.time_left);
    EXPECT_EQ(g.clock[BLACK].time_left, 300000);
    EXPECT_EQ(g.clock[BLACK].moves_left, 40);
    EXPECT_FALSE(g.clock[WHITE].running || g.clock[BLACK].running);
    run({"undo"});
    for (int colour = WHITE; colour <= BLACK; ++colour) {
        EXPECT_EQ(g.clock[colour].time_left, 300000);
        EXPECT_EQ(g.clock[colour].moves_left, 40);
    }
}

struct DrawCase {
    const char* fen;
    const char* moves;
    int expected;
};

TEST(GameDrawState, FiftyMovesAndRepetition) {
    const DrawCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "a1a2", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 98 80", "a1a2", 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "e1d2", 1},
        {"4k3/r7/8/8/8/8/8/R3K3 w - - 99 80", "a1a7", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 2},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 g1f3 g8f6 f3g1 f6g8", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3", 2},
    };
    auto pos = std::make_unique<Position>();
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.moves);
        int fen_version = 0;
        ASSERT_TRUE(parse_fen(*pos, c.fen, fen_version));
        char moves[256];
        std::strcpy(moves, c.moves);
        for (char* m = std::strtok(moves, " "); m; m = std::strtok(nullptr, " ")) {
            Move move = parse_legal_move(m, *pos);
            ASSERT_NE(move, MOVE_INVALID) << m;
            make_move(*pos, move);
        }
        EXPECT_EQ(game_draw_state(*pos), c.expected);
    }
}

TEST_F(XboardFixture, MemoryAndOptionWaitForTheSearchToEnd) {
    e.searching = true;
    EXPECT_EQ(run({"memory 100", "option Eval_Cache_MB=16", "option Debug=1"}), "# Debug output enabled\n");
    EXPECT_EQ(g.pending_memory_mb, 100u);
    EXPECT_EQ(g.pending_eval_cache_mb, 16u);
    EXPECT_EQ(e.tt_entries, nullptr);
    EXPECT_TRUE(e.debug);

    e.searching = false;
    g.pending_memory_mb = g.pending_eval_cache_mb = 0;
    run({"memory 3", "option Pawn_Info_Cache_MB=2", "option Eval_Cache_MB=0", "option Debug=0"});
    EXPECT_EQ(e.tt_size_mb, 2u);
    EXPECT_EQ(e.eval_cache_mb, 1u);  // 512 kB
    EXPECT_EQ(e.pawn_cache_mb, 2u);
    EXPECT_NE(e.tt_entries, nullptr);
    EXPECT_FALSE(e.debug);
}

// "memory N" is the most the engine may use in all: the three tables
// together stay at or below N megabytes, each rounded down, never up.
TEST_F(XboardFixture, MemoryIsTheTotalOfTheThreeTables) {
    struct Row {
        const char* line;
        uint32_t tt_mb;
    } rows[] = {{"memory 100", 64}, {"memory 8", 4}, {"memory 40", 32}, {"memory 1", 0}, {"memory 131", 128}};
    for (const Row& r : rows) {
        EXPECT_EQ(run({r.line}), "") << r.line;
        const uint32_t n = uint32_t(std::stoi(r.line + 7));
        const uint64_t held = uint64_t(e.tt_buckets) * sizeof(TTBucket) +
                              uint64_t(e.eval_cache_count) * sizeof(EvalCacheEntry) +
                              uint64_t(e.pawn_cache_count) * sizeof(PawnInfo);
        EXPECT_LE(held, uint64_t(n) << 20) << r.line;
        EXPECT_EQ(uint64_t(e.tt_buckets) * sizeof(TTBucket) >> 20, r.tt_mb) << r.line;
    }
    // No positive number: the tables stay as "memory 131" left them.
    for (const char* line : {"memory 0", "memory -5", "memory abc", "memory"}) {
        EXPECT_EQ(run({line}), "") << line;
        EXPECT_EQ(uint64_t(e.tt_buckets) * sizeof(TTBucket) >> 20, 128u) << line;
        EXPECT_EQ(e.eval_cache_mb, 2u) << line;
    }
}

// Sizes are held to the announced 1..8192 MB, and the three tables together to
// the memory limit: a request beyond it takes the largest size that fits
// and tells the user in one line.
TEST_F(XboardFixture, TableSizesAreHeldToTheRangeAndTheMemory) {
    e.memory_limit_mb = 48;
    EXPECT_EQ(run({"option Transposition_Table_MB=2147483648"}),
              "telluser Transposition_Table_MB 8192 MB cannot be had, using 32 MB\n");
    EXPECT_EQ(e.tt_buckets, entries_for(32, sizeof(TTBucket)));
    EXPECT_EQ(run({"memory 3000000000"}), "telluser memory 8192 MB cannot be had, using 35 MB\n");
    EXPECT_EQ(e.tt_size_mb, 32u);
    EXPECT_EQ(e.eval_cache_mb, 2u);
    EXPECT_EQ(e.pawn_cache_mb, 1u);
    EXPECT_EQ(run({"option Eval_Cache_MB=9000"}), "telluser Eval_Cache_MB 8192 MB cannot be had, using 8 MB\n");
}

// The default sizes at start-up, before the interface has sent "memory":
// a shortfall is a diagnostic line, not one popup a table.
TEST_F(XboardFixture, StartUpShortfallIsNoPopup) {
    e.memory_limit_mb = 8;
    e.tt_size_mb = DEFAULT_HASH_MB;
    e.eval_cache_mb = DEFAULT_EVAL_CACHE_MB;
    e.pawn_cache_mb = DEFAULT_PAWN_CACHE_MB;
    testing::internal::CaptureStdout();
    allocate_default_tables(e);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("telluser"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("# Transposition_Table_MB 128 MB cannot be had, using ", 0), 0u) << out;
    EXPECT_NE(e.tt_entries, nullptr);
}

// Move_Overhead takes whole milliseconds in its announced range; any other
// value is refused in one line and the setting stays.
TEST_F(XboardFixture, MoveOverheadOption) {
    EXPECT_EQ(run({"option Move_Overhead=250"}), "");
    EXPECT_EQ(e.move_overhead, 250);
    EXPECT_EQ(run({"option Move_Overhead=0"}), "");
    EXPECT_EQ(e.move_overhead, 0);
    EXPECT_EQ(run({"option Move_Overhead=5000"}), "");
    EXPECT_EQ(e.move_overhead, 5000);
    for (const char* refused : {"5001", "-1", "12x", "", "99999999999"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(run({(std::string("option Move_Overhead=") + refused).c_str()}),
                  std::string("Error (Move_Overhead takes 0 to 5000 ms): ") + refused + "\n");
        EXPECT_EQ(e.move_overhead, 5000);
    }
}

// The level: Limit_Strength takes 0 or 1, Elo its whole scale; anything
// else is refused in one line and the level stays.
TEST_F(XboardFixture, LevelOptions) {
    EXPECT_EQ(run({"option Limit_Strength=1", "option Elo=500"}), "");
    EXPECT_TRUE(e.limit_strength);
    EXPECT_EQ(e.uci_elo, 500);
    EXPECT_EQ(run({"option Elo=2150"}), "");
    EXPECT_EQ(e.uci_elo, 2150);
    EXPECT_EQ(run({"option Elo=1450"}), "");
    for (const char* refused : {"499", "2151", "-1", "15x0", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(run({(std::string("option Elo=") + refused).c_str()}),
                  std::string("Error (Elo takes 500 to 2150): ") + refused + "\n");
        EXPECT_EQ(e.uci_elo, 1450);
    }
    EXPECT_EQ(run({"option Limit_Strength=2"}), "Error (Limit_Strength takes 0 or 1): 2\n");
    EXPECT_TRUE(e.limit_strength);
    EXPECT_EQ(run({"option Limit_Strength=0"}), "");
    EXPECT_FALSE(e.limit_strength);
}

TEST_F(XboardFixture, RefusedSetboardLeavesTheGame) {
    run({"new", "usermove e2e4"});
    const uint64_t key = g.position.hash_key;
    // The answer names the refused position when it was read whole.
    const struct {
        const char* line;
        const char* answer;
    } refused[] = {
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n"},
        {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 "
         "1111111111111111111111111111111111111111111111111111111111111111111111111",
         "tellusererror Illegal position\n"},
        // Too few fields, or a half-move clock without the move number.
        {"setboard 8/8/8/8/8/8/8/8 w - -", "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - -\n"},
        {"setboard 4k3/8/8/8/8/8/8/4K3 b -", "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K3 b -\n"},
        {"setboard 4k3/8/8/8/8/8/8/4K3 b - - 3", "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K3 b - - 3\n"},
        {"setboard", "tellusererror Illegal position\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run({c.line}), c.answer);
        EXPECT_EQ(g.position.hash_key, key);
        EXPECT_EQ(g.position.undo_count, 1);
    }
    EXPECT_EQ(run({"setboard 4k3/8/8/8/8/8/8/4K3 b - - 3 40"}), "");
    EXPECT_EQ(g.position.undo_count, 0);
    EXPECT_EQ(g.position.side, BLACK);
}

// Castling file letters write king-takes-rook castling for that game only;
// the next position in another notation, and "new", bring back the style of
// the variant.
TEST_F(XboardFixture, CastlingStyleFollowsThePosition) {
    struct Step {
        const char* line;
        int fen_version;
    } steps[] = {
        {"setboard r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", FEN_CHESS960},
        {"setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", FEN_STANDARD},
        {"setboard r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", FEN_CHESS960},
        {"new", FEN_STANDARD},
        {"variant fischerandom", FEN_CHESS960},
        {"setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", FEN_CHESS960},
        {"new", FEN_STANDARD},
    };
    for (const Step& s : steps) {
        run({s.line});
        EXPECT_EQ(e.fen_version, s.fen_version) << s.line;
    }
}

// The four fields without the move counters, as many interfaces send them.
TEST_F(XboardFixture, SetboardWithoutCounters) {
    run({"new", "usermove e2e4"});
    EXPECT_EQ(run({"setboard 4k3/8/8/8/3pP3/8/8/4K3 b - e3"}), "");
    EXPECT_EQ(g.position.undo_count, 0);
    EXPECT_EQ(g.position.side, BLACK);
    EXPECT_EQ(g.position.ep_square, E3);
    EXPECT_EQ(g.position.halfmove_count, 0);
    EXPECT_EQ(g.position.movenumber, 1);
}

TEST_F(XboardFixture, LeavingTheAnalysisClearsInfinite) {
    for (const char* leave : {"exit", "result 1-0 {x}", "force", "new"}) {
        SCOPED_TRACE(leave);
        run({"new", "analyze"});
        EXPECT_EQ(g.mode, XboardMode::Analyzing);
        e.limits.infinite = 1;
        e.stop_search = false;
        run({leave});
        EXPECT_EQ(g.mode, XboardMode::Idle);
        EXPECT_FALSE(e.limits.infinite);
        EXPECT_TRUE(e.stop_search);
    }
}

TEST_F(XboardFixture, UsermoveModesAndRefusals) {
    EXPECT_EQ(run({"new", "usermove e2e5", "usermove"}), "Illegal move: e2e5\n");
    EXPECT_EQ(g.mode, XboardMode::Idle);
    EXPECT_EQ(g.position.undo_count, 0);

    EXPECT_EQ(run({"force", "usermove e2e4"}), "");
    EXPECT_EQ(g.mode, XboardMode::Idle);
    EXPECT_EQ(run({"undo", "undo", "remove"}), "");
    EXPECT_EQ(g.position.undo_count, 0);

    EXPECT_EQ(run({"new", "usermove e2e4"}), "");
    EXPECT_EQ(g.mode, XboardMode::Thinking);
    EXPECT_EQ(run({"go", "playother"}),
              "Error (command not legal now): go\nError (command not legal now): playother\n");
    EXPECT_EQ(g.mode, XboardMode::Thinking);
    EXPECT_EQ(run({"analyze"}), "Error (command not legal now): analyze\n");
}

TEST_F(XboardFixture, PonderHitKeepsTheSearchAndAMissDiscardsIt) {
    run({"new", "usermove e2e4"});
    g.mode = XboardMode::Pondering;
    g.expected_move = parse_legal_move("e7e5", g.position);
    e.searching = true;
    e.stop_search = false;
    e.pondering = true;
    run({"usermove e7e5"});
    EXPECT_EQ(g.mode, XboardMode::Thinking);
    EXPECT_FALSE(e.stop_search);
    EXPECT_FALSE(e.pondering);
    EXPECT_FALSE(g.discard_result);
    EXPECT_EQ(g.expected_move, 0u);

    g.mode = XboardMode::Pondering;
    g.expected_move = parse_legal_move("b8c6", g.position);
    e.pondering = true;
    run({"usermove g1f3"});
    EXPECT_EQ(g.mode, XboardMode::Thinking);
    EXPECT_TRUE(e.stop_search);
    EXPECT_TRUE(g.discard_result);
    EXPECT_EQ(g.position.undo_count, 3);
}

TEST_F(XboardFixture, GameRecordNeverOverflows) {
    run({"new"});
    g.position.undo_count = XBOARD_GAME_LIMIT;
    EXPECT_EQ(run({"usermove e2e4"}), "Error (game too long): e2e4\n");
    EXPECT_EQ(g.position.undo_count, XBOARD_GAME_LIMIT);
    EXPECT_EQ(g.position.side, WHITE);
}

TEST_F(XboardFixture, FischerandomWritesCastlingKingTakesRookUntilNew) {
    run({"variant fischerandom"});
    EXPECT_EQ(e.fen_version, 2);
    run({"new"});
    EXPECT_EQ(e.fen_version, 0);
}

}  // namespace
