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
        // The overhead of 30 ms for each of the 30 moves of sudden death is set
        // aside, (60000 - 900) / 30, unless half the increment covers it.
        {"clock only", false, 60000, 0, 0, 0, true, 1970, 492},
        {"moves to go and increment", false, 60000, 1000, 9, 0, true, 6500, 1875},
        {"one move to go", false, 60000, 0, 1, 0, true, 29985, 7496},
        {"negative moves to go counts as none", false, 60000, 0, -1, 0, true, 1970, 492},
        {"little time, big increment: capped", false, 100, 1000, 0, 0, true, 65, 266},
        {"the cap keeps at least 1 ms", false, 20, 0, 0, 0, true, 1, 0},
        {"empty clock moves at once", false, 0, 0, 0, 0, true, 1, 0},
        {"negative clock moves at once", false, -500, 1000, 0, 0, true, 1, 250},
        {"movetime less the overhead", false, 0, 0, 0, 1000, false, 970, 242},
        {"tiny movetime", false, 0, 0, 0, 10, false, 1, 0},
        {"black reads its own clock", true, 60000, 0, 0, 0, true, 1970, 492},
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

// The Move Overhead of every move still to be played in the control is set
// aside before the clock is divided; a fixed move time loses one overhead.
TEST(TimeAllocation, MoveOverhead) {
    struct Row {
        int overhead, time, inc, movestogo, movetime;
        int budget;
    } rows[] = {
        {0, 60000, 0, 0, 0, 2000},        // the plain division
        {100, 60000, 0, 0, 0, 1900},      // (60000 - 30 * 100) / 30
        {30, 2000, 0, 0, 0, 36},          // (2000 - 900) / 30
        {30, 900, 0, 0, 0, 1},            // all of it is overhead: move at once
        {5000, 300000, 0, 40, 0, 2439},   // (300000 - 40 * 5000) / 41
        {30, 2000, 40, 0, 0, 76},         // half the increment pays 20 of the 30 ms: (2000 - 300) / 30 + 20
        {30, 2000, 100, 0, 0, 116},       // the increment pays it all: 2000 / 30 + 50
        {0, 0, 0, 0, 1000, 1000},
        {250, 0, 0, 0, 1000, 750},
        {9999, 0, 0, 0, 1000, 1},         // held to 5000
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(START_FEN);
        e.move_overhead = r.overhead;
        e.limits.wtime = r.time;
        e.limits.winc = r.inc;
        e.limits.time_given[WHITE] = r.movetime == 0;
        e.limits.movestogo = r.movestogo;
        e.limits.movetime = r.movetime;
        allocate_time(e);
        EXPECT_EQ(e.limits.budget, r.budget) << r.overhead << " " << r.time << " " << r.movetime;
    }
}

// A game at 2 s + 0 whose every move really costs its budget, 2 ms of
// polling past it and 6 ms of interface and pipe: with the default overhead
// the clock lasts 150 moves; without one it runs out within 80.
TEST(TimeAllocation, TheClockLastsTheGame) {
    Engine& e = fresh_engine(START_FEN);
    auto clock_after = [&e](int overhead, int moves) {
        int clock = 2000;
        for (int i = 0; i < moves && clock > 0; ++i) {
            e.limits = SearchLimits{};
            e.move_overhead = overhead;
            e.limits.wtime = clock;
            e.limits.time_given[WHITE] = 1;
            allocate_time(e);
            clock -= e.limits.budget + 2 + 6;
        }
        return clock;
    };
    EXPECT_GT(clock_after(DEFAULT_MOVE_OVERHEAD_MS, 150), 0);
    EXPECT_LE(clock_after(0, 80), 0);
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
              "info string Budget: 1970 Reserve: 492 (0 moves to go)\n"
              "info string White : 60000 / 0\n"
              "info string Black : 50000 / 100\n");
}

TEST(TimeTest, WhenTheBudgetIsSpent) {
    struct Row {
        const char* name;
        int movetime;
        bool given;
        bool pondering, infinite, single_move;
        int elapsed;
        bool up;
    } rows[] = {
        {"equal is not yet up", 0, true, false, false, false, 1000, false},
        {"one past the budget", 0, true, false, false, false, 1001, true},
        {"fixed move time", 1000, false, false, false, false, 1001, true},
        {"no time limit", 0, false, false, false, false, 100000, false},
        {"pondering", 0, true, true, false, false, 100000, false},
        {"infinite", 0, true, false, true, false, 100000, false},
        {"a single legal move needs no time", 0, true, false, false, true, 0, true},
        {"a single legal move under a fixed move time", 1000, false, false, false, true, 0, true},
        {"a single legal move without a time limit", 0, false, false, false, true, 0, false},
        {"a single legal move while pondering", 0, true, true, false, true, 0, false},
        {"a single legal move while analysing", 0, true, false, true, true, 0, false},
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(START_FEN);
        e.limits.movetime = r.movetime;
        e.limits.time_given[WHITE] = r.given;
        e.limits.budget = 1000;
        e.limits.elapsed = r.elapsed;
        e.pondering = r.pondering;
        e.limits.infinite = r.infinite;
        e.limits.single_move = r.single_move;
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
