// The searches: reduction tables, draw and mate scores of a node, and whole
// searches from the root under depth, mate, node and stop limits.
#include <gtest/gtest.h>

#include "moves/makemove.h"
#include "search_fixture.h"

namespace {

TEST(ReductionTables, TellingRows) {
    const int columns[13] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 32, 63};
    struct Row {
        int depth;
        int pv[13];
        int zw[13];
    } rows[] = {
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3}},
        {5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}, {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4}},
        {10, {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3}, {0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 5, 6}},
        {20, {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 4}, {0, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 8}},
        {63, {0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 5}, {0, 1, 3, 3, 4, 4, 5, 6, 6, 7, 8, 9, 11}},
    };
    for (const Row& r : rows) {
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(lmr_pv[r.depth][columns[i]], r.pv[i]) << "pv depth " << r.depth << " move " << columns[i];
            EXPECT_EQ(lmr_zw[r.depth][columns[i]], r.zw[i]) << "zw depth " << r.depth << " move " << columns[i];
        }
    }
    EXPECT_EQ(lmr_zw[2][8], 0);
    EXPECT_EQ(lmr_zw[2][9], 1);
    for (int d = 0; d < 64; ++d) EXPECT_EQ(lmr_pv[d][2], 0) << d;  // a PV node's second move is never reduced
}

// A node's own score from each search, at ply 1 below an empty root list; the
// zero-window bound 1000 tells draw and mate returns (passed as they are)
// from the bound results 999 and 1000.
int node_score(Engine& e, bool zero_window, int depth = 2) {
    init_root_list(e);
    return zero_window ? zw_search(e, 1000, 1, depth) : pv_search(e, -MATE_SCORE, MATE_SCORE, 1, depth);
}

TEST(NodeScores, MateStalemateAndTheFiftyMoveRule) {
    struct Row {
        const char* fen;
        int pv_score;
        int zw_score;
    } rows[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 80", 1 - MATE_SCORE, 1 - MATE_SCORE},  // mated at ply 1
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", 0, 0},                          // the clock comes first
        {"7k/8/6QK/8/8/8/8/8 b - - 0 80", 0, 0},                              // stalemate
        {"7k/8/6QK/8/8/8/8/8 b - - 99 80", 0, 0},
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(r.fen);
        EXPECT_EQ(node_score(e, false), r.pv_score) << r.fen;
        e = fresh_engine(r.fen);
        EXPECT_EQ(node_score(e, true), r.zw_score) << r.fen;
    }
}

TEST(NodeScores, RepetitionFourPliesEarlierIsADraw) {
    // White is a rook up, so only a repetition can give 0.
    const char* fen = "4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1";
    for (bool zero_window : {false, true}) {
        Engine& e = fresh_engine(fen);
        for (const char* m : {"g1f3", "e8d8", "f3g1", "d8e8"}) make_move(e.position, parse_move(m, e.position));
        EXPECT_EQ(node_score(e, zero_window, 0), 0);
        unmake_move(e.position);  // three plies: nothing to compare with yet
        EXPECT_NE(node_score(e, zero_window, 0), 0);
    }
}

TEST(NodeScores, ClockLargerThanTheHistoryReadsNoMissingRecords) {
    Engine& e = fresh_engine("4k3/8/8/8/8/8/8/R3K1N1 w - - 40 60");
    EXPECT_GT(node_score(e, false), 300);
}

// The frame below holds some other position's line: an exact hit's line is
// the hash move alone, and only when that move is legal here.
TEST(NodeScores, ExactHashHitEndsThePvWithTheLegalHashMove) {
    struct Row {
        const char* move;
        bool legal;
    } rows[] = {{"e2e4", true}, {"e7e5", false}};
    for (const Row& r : rows) {
        Engine& e = fresh_engine(START_FEN);
        init_root_list(e);
        const Move hash = r.legal ? parse_move(r.move, e.position)
                                  : make_move_word(E7, E5, PAWN, 0, 0);  // a move of another position
        tt_store(e, 1, 5, TT_EXACT, 37, hash);
        e.ply_frames[2].pv[2] = 111;
        e.ply_frames[2].pv[3] = 222;
        EXPECT_EQ(pv_search(e, -100, 100, 1, 5), 37);
        EXPECT_EQ(e.ply_frames[1].pv[1], r.legal ? hash : 0u) << r.move;
        EXPECT_EQ(e.ply_frames[1].pv[2], 0u) << r.move;
        EXPECT_EQ(e.stats.tt_hits, 1u);
    }
}

TEST(NullMove, TriedOnlyWhenBothSidesHaveMoreThan900) {
    struct Row {
        const char* fen;
        bool tried;
    } rows[] = {
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", true},        // a lone queen each (950)
        {"2rnk3/8/8/8/8/8/8/2RNK3 w - - 0 1", false},     // rook and knight (830)
        {"3qk3/8/8/8/8/8/8/2RNK3 w - - 0 1", false},      // one side short
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(r.fen);
        init_root_list(e);
        zw_search(e, 0, 1, 4);
        EXPECT_EQ(e.stats.null_tries > 0, r.tried) << r.fen;
    }
}

bool position_unchanged(const Engine& e, uint64_t key, int undo_count) {
    return e.position.hash_key == key && e.position.undo_count == undo_count;
}

TEST(SearchRoot, MateInOneWithMateLimit) {
    Engine& e = fresh_engine("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const uint64_t key = e.position.hash_key;
    e.limits.depth = 2;
    e.limits.mate = 1;
    ASSERT_TRUE(search_root(e));
    EXPECT_EQ(e.best_move, parse_move("a1a8", e.position));
    EXPECT_EQ(e.pv_lines[0].score, MATE_SCORE - 1);
    EXPECT_EQ(e.iteration_depth, 1);  // stopped as soon as the mate was recorded
    EXPECT_TRUE(position_unchanged(e, key, 0));
    EXPECT_FALSE(e.searching);
}

TEST(SearchRoot, DepthLimitedSearchFindsTheLadderMateInTwo) {
    Engine& e = fresh_engine("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
    const uint64_t key = e.position.hash_key;
    e.limits.depth = 4;
    ASSERT_TRUE(search_root(e));
    EXPECT_EQ(e.iteration_depth, 4);
    EXPECT_EQ(e.pv_lines[0].score, MATE_SCORE - 3);
    const Move first = e.best_move;
    EXPECT_TRUE(first == parse_move("a2a7", e.position) || first == parse_move("b1b7", e.position));
    EXPECT_NE(e.ponder_move, 0u);
    EXPECT_TRUE(position_unchanged(e, key, 0));
}

TEST(SearchRoot, NoLegalMoveReturnsFalse) {
    Engine& e = fresh_engine("7k/8/6QK/8/8/8/8/8 b - - 0 80");
    EXPECT_FALSE(search_root(e));
    EXPECT_EQ(e.best_move, 0u);
}

// A legal move of the root position.
bool is_legal(Engine& e, Move m) {
    MoveList list;
    MoveEntry storage[MAX_MOVES];
    movelist_init(list, storage, e.position);
    generate_moves(list);
    for (const MoveEntry* p = list.begin; p < list.end; ++p)
        if (p->move == m) return true;
    return false;
}

TEST(SearchRoot, AlwaysAnswersWhenStoppedBeforeTheFirstIteration) {
    struct Case {
        const char* name;
        int nodes;
        int depth;
        bool stopped;
    } cases[] = {
        {"node limit", 5, 0, false},
        {"stop before go is seen", 0, 0, true},
        {"negative depth", 0, -1, false},
    };
    for (const Case& c : cases) {
        Engine& e = fresh_engine(START_FEN);
        e.limits.nodes = c.nodes;
        e.limits.depth = c.depth;
        e.stop_search = c.stopped;
        ASSERT_TRUE(search_root(e)) << c.name;
        EXPECT_NE(e.best_move, 0u) << c.name;
        EXPECT_TRUE(is_legal(e, e.best_move)) << c.name;
        EXPECT_EQ(e.ponder_move, 0u) << c.name;
        EXPECT_TRUE(position_unchanged(e, e.position.hash_key, 0)) << c.name;
        EXPECT_EQ(e.position.hash_key, compute_hash_key(e.position)) << c.name;
        EXPECT_TRUE(e.stop_search) << c.name;
    }
}

// A clock ends the first iteration too: in these positions of many queens it
// takes far longer than a millisecond (hundreds of them, or minutes), and the
// answer is the best root move searched so far, else the first legal one.
TEST(SearchRoot, TheClockStopsTheFirstIteration) {
    for (const char* fen : {"K7/8/QQQQQQQQ/8/8/qqqqqqqq/8/7k w - - 0 1",
                            "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1",
                            "qqqqqqqk/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/KQQQQQQQ w - - 0 1"}) {
        Engine& e = fresh_engine(fen);
        const uint64_t key = e.position.hash_key;
        e.move_overhead = 0;
        e.limits.movetime = 1;
        ASSERT_TRUE(search_root(e)) << fen;
        EXPECT_EQ(e.iteration_depth, 1) << fen;
        EXPECT_TRUE(is_legal(e, e.best_move)) << fen;
        EXPECT_TRUE(position_unchanged(e, key, 0)) << fen;
    }
}

TEST(SearchRoot, NodeLimitInTheTreeRestoresTheRootPosition) {
    Engine& e = fresh_engine("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const uint64_t key = e.position.hash_key;
    e.limits.nodes = 20000;
    ASSERT_TRUE(search_root(e));
    EXPECT_TRUE(position_unchanged(e, key, 0));
    EXPECT_GE(e.stats.nodes, 20000u);
    EXPECT_LT(e.stats.nodes, 20300u);  // only moves skipped by the exchange test pass the limit
    EXPECT_TRUE(is_legal(e, e.best_move));
}

TEST(SearchRoot, StaleNullMoveFlagsAreClearedAtTheStart) {
    Engine& e = fresh_engine(START_FEN);
    for (PlyFrame& f : e.ply_frames) f.null_move_made = 1;
    e.limits.depth = 1;
    ASSERT_TRUE(search_root(e));
    for (const PlyFrame& f : e.ply_frames) EXPECT_EQ(f.null_move_made, 0);
}

TEST(SearchRoot, MultiPvKeepsOnlyAsManyLinesAsMoves) {
    // Two legal moves, three lines asked for: the third stays untouched.
    Engine& e = fresh_engine("k7/8/2K5/8/8/8/8/7R b - - 0 1");
    e.multipv = 3;
    e.limits.depth = 3;
    ASSERT_TRUE(search_root(e));
    EXPECT_EQ(e.pv_lines[0].depth, 3);
    EXPECT_EQ(e.pv_lines[1].depth, 3);
    EXPECT_GE(e.pv_lines[0].score, e.pv_lines[1].score);
    EXPECT_EQ(e.pv_lines[2].depth, 0);
    EXPECT_EQ(e.pv_lines[2].score, -MATE_SCORE);
}

}  // namespace
