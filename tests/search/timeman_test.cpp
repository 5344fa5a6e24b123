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

TEST(TimeAllocation, Budget) {
    struct Row {
        const char* name;
        bool black;
        int time, inc, movestogo, movetime;
        bool given;
        int budget;
    } rows[] = {
        // The clock less one Move Overhead of 30 ms, over 30 moves of sudden death.
        {"clock only", false, 60000, 0, 0, 0, true, 1999},
        {"moves to go and increment", false, 60000, 1000, 9, 0, true, 6497},
        {"one move to go", false, 60000, 0, 1, 0, true, 29985},
        {"negative moves to go counts as none", false, 60000, 0, -1, 0, true, 1999},
        {"little time, big increment: capped", false, 100, 1000, 0, 0, true, 65},
        {"the cap keeps at least 1 ms", false, 20, 0, 0, 0, true, 1},
        {"empty clock moves at once", false, 0, 0, 0, 0, true, 1},
        {"negative clock moves at once", false, -500, 1000, 0, 0, true, 1},
        {"movetime less the overhead", false, 0, 0, 0, 1000, false, 970},
        {"tiny movetime", false, 0, 0, 0, 10, false, 1},
        // Both limits: the earlier one wins, whichever it is.
        {"a nearly empty clock beats a long movetime", false, 100, 0, 0, 3000, true, 2},
        {"a short movetime beats a long clock", false, 60000, 0, 0, 1000, true, 970},
        {"black reads its own clock", true, 60000, 0, 0, 0, true, 1999},
        {"no clock: no limit", false, 0, 0, 0, 0, false, 0},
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
    }
}

// The Move Overhead is taken off the clock once, as the margin of this move,
// not once for every move still to come; a fixed move time loses it too.
TEST(TimeAllocation, MoveOverhead) {
    struct Row {
        int overhead, time, inc, movestogo, movetime;
        int budget;
    } rows[] = {
        {0, 60000, 0, 0, 0, 2000},        // the plain division
        {100, 60000, 0, 0, 0, 1996},      // (60000 - 100) / 30
        {30, 2000, 0, 0, 0, 65},          // (2000 - 30) / 30
        {30, 900, 0, 0, 0, 29},           // (900 - 30) / 30
        {30, 40, 0, 0, 0, 1},             // nearly all of it is overhead: move at once
        {5000, 300000, 0, 40, 0, 7195},   // (300000 - 5000) / 41
        {30, 2000, 40, 0, 0, 85},         // 65 and half the increment
        {30, 2000, 100, 0, 0, 115},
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

// Games whose every move really costs its budget plus 3 ms of polling, pipe
// and interface: at 2 s + 0 the clock lasts 90 moves, yet by move 40 most of
// it is spent (a reserve for every move to go kept over 40 % of it unused); at
// 1 s + 10 ms it never runs out.
TEST(TimeAllocation, TheClockIsSpentButLastsTheGame) {
    Engine& e = fresh_engine(START_FEN);
    auto clock_after = [&e](int clock, int inc, int moves) {
        for (int i = 0; i < moves && clock > 0; ++i) {
            e.limits = SearchLimits{};
            e.limits.wtime = clock;
            e.limits.winc = inc;
            e.limits.time_given[WHITE] = 1;
            allocate_time(e);
            clock -= e.limits.budget + 3;
            if (clock > 0) clock += inc;
        }
        return clock;
    };
    EXPECT_GT(clock_after(2000, 0, 90), 0);
    EXPECT_LT(clock_after(2000, 0, 40), 2000 * 2 / 5);
    EXPECT_GT(clock_after(1000, 10, 500), 0);
}

TEST(TimeAllocation, InfiniteKeepsTheBudget) {
    Engine& e = fresh_engine(START_FEN);
    e.limits.infinite = 1;
    e.limits.wtime = 60000;
    e.limits.time_given[WHITE] = 1;
    e.limits.budget = 123;
    allocate_time(e);
    EXPECT_EQ(e.limits.budget, 123);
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
              "info string Budget: 1999 Reserve: 499 (0 moves to go)\n"
              "info string White : 60000 / 0\n"
              "info string Black : 50000 / 100\n");
}

TEST(TimeTest, WhenTheBudgetIsSpent) {
    struct Row {
        const char* name;
        int movetime;
        bool given;
        bool pondering, infinite, single_move;
        int depth, elapsed;
        bool up;
    } rows[] = {
        {"equal is not yet up", 0, true, false, false, false, 3, 1000, false},
        {"one past the budget", 0, true, false, false, false, 3, 1001, true},
        {"also inside the first iteration", 0, true, false, false, false, 1, 1001, true},
        {"fixed move time", 1000, false, false, false, false, 1, 1001, true},
        {"no time limit", 0, false, false, false, false, 3, 100000, false},
        {"pondering", 0, true, true, false, false, 3, 100000, false},
        {"infinite", 0, true, false, true, false, 3, 100000, false},
        {"a single legal move needs no more than one iteration", 0, true, false, false, true, 2, 0, true},
        {"a single legal move gets its first iteration", 0, true, false, false, true, 1, 0, false},
        {"a single legal move under a fixed move time", 1000, false, false, false, true, 2, 0, true},
        {"a single legal move without a time limit", 0, false, false, false, true, 2, 0, false},
        {"a single legal move while pondering", 0, true, true, false, true, 2, 0, false},
        {"a single legal move while analysing", 0, true, false, true, true, 2, 0, false},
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
        e.iteration_depth = r.depth;
        EXPECT_EQ(time_up(e), r.up) << r.name;
    }
}

// The elapsed time is the distance on the 32-bit clock, also across its wrap
// from the largest value to the smallest.
TEST(TimeTest, ElapsedTimeAcrossTheClocksWrap) {
    struct Row {
        int32_t start, now, elapsed;
    } rows[] = {
        {1000, 1250, 250},
        {INT32_MAX - 99, INT32_MIN + 100, 200},
        {-1, 5, 6},
        {INT32_MIN, INT32_MAX, -1},  // a start "in the future" by one tick
    };
    for (const Row& r : rows) EXPECT_EQ(ms_between(r.start, r.now), r.elapsed) << r.start << " " << r.now;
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

// The clock counts as all but out below TINY_CLOCK_MS past the Move Overhead,
// for the side to move only, and only for a game move: never while pondering
// or analysing, nor for the empty clock of an xboard level without time.
TEST(TimeTest, ClockNearlyOutOnlyForAGameMoveOnARunningClock) {
    struct Row {
        const char* name;
        int overhead, wtime, btime;
        bool given, pondering, infinite, clockless, out;
    } rows[] = {
        {"1 ms left", 30, 1, 60000, true, false, false, false, true},
        {"nothing left", 0, 0, 60000, true, false, false, false, true},
        {"overdrawn", 30, -200, 60000, true, false, false, false, true},
        {"just under the floor", 30, 30 + TINY_CLOCK_MS - 1, 60000, true, false, false, false, true},
        {"at the floor", 30, 30 + TINY_CLOCK_MS, 60000, true, false, false, false, false},
        {"no overhead, a few ms", 0, TINY_CLOCK_MS, 60000, true, false, false, false, false},
        {"only the other clock is low", 30, 60000, 1, true, false, false, false, false},
        {"no clock given", 30, 0, 0, false, false, false, false, false},
        {"pondering", 30, 1, 1, true, true, false, false, false},
        {"analysing", 30, 1, 1, true, false, true, false, false},
        {"a level without time", 30, 0, 0, true, false, false, true, false},
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(START_FEN);
        e.move_overhead = r.overhead;
        e.limits.wtime = r.wtime;
        e.limits.btime = r.btime;
        e.limits.time_given[WHITE] = e.limits.time_given[BLACK] = r.given;
        e.pondering = r.pondering;
        e.limits.infinite = r.infinite;
        e.limits.clockless = r.clockless;
        EXPECT_EQ(clock_nearly_out(e), r.out) << r.name;
    }
}

// On such a clock the move comes without a search: the hash move when the
// table holds a legal one (and among the moves named), else the first legal
// move; no node is searched, and a position without a move is still the
// search's to report.
TEST(TimeTest, NearlyEmptyClockPlaysTheHashOrFirstMoveWithoutASearch) {
    auto floor_move = [](const char* fen, const char* stored, const char* named) {
        Engine& e = fresh_engine(fen);
        e.limits.wtime = e.limits.btime = 1;
        e.limits.time_given[WHITE] = e.limits.time_given[BLACK] = 1;
        if (stored) tt_store(e, 0, 5, TT_EXACT, 10, parse_move(stored, e.position));
        if (named) {
            init_root_list(e);
            MoveList& list = e.ply_frames[0].moves;
            list.end->move = parse_move(named, e.position);
            list.end->score = 0;
            ++list.end;
            e.limits.searchmoves_given = 1;
        }
        EXPECT_TRUE(search_root(e)) << fen;
        EXPECT_EQ(e.stats.nodes, 0u) << fen;
        char text[8];
        move_to_text(text, e.best_move, e.position, FEN_STANDARD);
        return std::string(text);
    };
    Move first;
    Engine& probe = fresh_engine(START_FEN);
    is_legal_move(probe.position, 0, &first);
    char first_text[8];
    move_to_text(first_text, first, probe.position, FEN_STANDARD);
    EXPECT_EQ(floor_move(START_FEN, nullptr, nullptr), first_text);
    EXPECT_EQ(floor_move(START_FEN, "e2e4", nullptr), "e2e4");
    EXPECT_EQ(floor_move(START_FEN, "e2e5", nullptr), first_text);  // stored, but not legal here
    EXPECT_EQ(floor_move(START_FEN, "e2e4", "d2d4"), "d2d4");       // not among the moves named
    EXPECT_EQ(floor_move(START_FEN, "d2d4", "d2d4"), "d2d4");
    Engine& mated = fresh_engine("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    mated.limits.btime = 1;
    mated.limits.time_given[BLACK] = 1;
    EXPECT_FALSE(search_root(mated));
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
