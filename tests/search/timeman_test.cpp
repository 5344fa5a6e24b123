// Time allocation: the budget from the clock of the side to move with its
// safety margin, fixed move times, the time test and the ponder hit.
#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "moves/makemove.h"
#include "search/timeman.h"
#include "search_fixture.h"

namespace {

constexpr const char* BLACK_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

TEST(TimeAllocation, BudgetAndReserve) {
    struct Row {
        const char* name;
        bool black;
        int time, inc, movestogo, movetime;
        bool given;
        int budget, reserve;
    } rows[] = {
        {"clock only", false, 60000, 0, 0, 0, true, 2000, 500},
        {"moves to go and increment", false, 60000, 1000, 9, 0, true, 6500, 1875},
        {"one move to go", false, 60000, 0, 1, 0, true, 30000, 7500},
        {"negative moves to go counts as none", false, 60000, 0, -1, 0, true, 2000, 500},
        {"little time, big increment: capped", false, 100, 1000, 0, 0, true, 65, 266},
        {"the cap keeps at least 1 ms", false, 20, 0, 0, 0, true, 1, 0},
        {"empty clock moves at once", false, 0, 0, 0, 0, true, 1, 0},
        {"negative clock moves at once", false, -500, 1000, 0, 0, true, 1, 250},
        {"movetime less the overhead", false, 0, 0, 0, 1000, false, 970, 242},
        {"tiny movetime", false, 0, 0, 0, 10, false, 1, 0},
        {"black reads its own clock", true, 60000, 0, 0, 0, true, 2000, 500},
        {"no clock: no limit", false, 0, 0, 0, 0, false, 0, 0},
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(r.black ? BLACK_FEN : START_FEN);
        SearchLimits& l = e.limits;
        const int side = r.black ? BLACK : WHITE;
        // The other colour's clock is set apart so that using it would show.
        (r.black ? l.btime : l.wtime) = r.time;
        (r.black ? l.binc : l.winc) = r.inc;
        (r.black ? l.wtime : l.btime) = 7777;
        (r.black ? l.winc : l.binc) = 3333;
        l.time_given[side] = r.given;
        l.time_given[other(side)] = true;
        l.movestogo = r.movestogo;
        l.movetime = r.movetime;
        allocate_time(e);
        EXPECT_EQ(l.budget, r.budget) << r.name;
        EXPECT_EQ(l.reserve, r.reserve) << r.name;
    }
}

TEST(TimeAllocation, InfiniteKeepsBudgetAndReserve) {
    Engine& e = fresh_engine(START_FEN);
    e.limits.infinite = 1;
    e.limits.wtime = 60000;
    e.limits.time_given[WHITE] = 1;
    e.limits.budget = 123;
    e.limits.reserve = 45;
    allocate_time(e);
    EXPECT_EQ(e.limits.budget, 123);
    EXPECT_EQ(e.limits.reserve, 45);
}

TEST(TimeAllocation, DebugLinesUnderUci) {
    Engine& e = fresh_engine(START_FEN);
    e.output.prefix = "info string";
    e.debug = true;
    e.limits.wtime = 60000;
    e.limits.btime = 50000;
    e.limits.winc = 0;
    e.limits.binc = 100;
    e.limits.time_given[WHITE] = e.limits.time_given[BLACK] = 1;
    testing::internal::CaptureStdout();
    allocate_time(e);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "info string Time allocation:\n"
              "info string Budget: 2000 Reserve: 500 (0 moves to go)\n"
              "info string White : 60000 / 0\n"
              "info string Black : 50000 / 100\n");
}

TEST(TimeTest, WhenTheBudgetIsSpent) {
    struct Row {
        const char* name;
        int movetime;
        bool given;
        bool pondering, infinite;
        int elapsed;
        bool up;
    } rows[] = {
        {"equal is not yet up", 0, true, false, false, 1000, false},
        {"one past the budget", 0, true, false, false, 1001, true},
        {"fixed move time", 1000, false, false, false, 1001, true},
        {"no time limit", 0, false, false, false, 100000, false},
        {"pondering", 0, true, true, false, 100000, false},
        {"infinite", 0, true, false, true, 100000, false},
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(START_FEN);
        e.limits.movetime = r.movetime;
        e.limits.time_given[WHITE] = r.given;
        e.limits.budget = 1000;
        e.limits.elapsed = r.elapsed;
        e.pondering = r.pondering;
        e.limits.infinite = r.infinite;
        EXPECT_EQ(time_up(e), r.up) << r.name;
    }
}

TEST(TimeTest, ReadsTheRootSidesClockWhoeverMovesInTheTree) {
    Engine& e = fresh_engine(BLACK_FEN);
    e.limits.btime = 30000;
    e.limits.time_given[BLACK] = 1;  // "go btime 30000": no clock for White
    allocate_time(e);
    make_move(e.position, parse_move("e7e5", e.position));
    e.limits.elapsed = e.limits.budget + 1;
    EXPECT_TRUE(time_up(e));
}

TEST(PonderHit, AddsThePonderTimeToTheBudget) {
    Engine& e = fresh_engine(START_FEN);
    e.pondering = true;
    e.limits.start_time = now_ms() - 3000;
    e.limits.budget = 2000;
    ponder_hit(e);
    EXPECT_FALSE(e.pondering);
    EXPECT_GE(e.limits.budget, 5000);
}

}  // namespace
