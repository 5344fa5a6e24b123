// Move ordering: the score rows, how many moves come out best-first, the
// selection order, and the killer slots.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "search/ordering.h"
#include "search_fixture.h"

namespace {

// White to move: castling long, promotions with and without capture, pawn
// takes knight, king and knight take a knight, a rook takes a defended pawn.
constexpr const char* ORDERING_FEN = "1n2k3/P7/1p6/p2n4/4P3/5N2/3n4/R3K2R w KQ - 0 1";

TEST(MoveOrdering, ScoreRows) {
    Engine& e = fresh_engine(ORDERING_FEN);
    Position& pos = e.position;
    PlyFrame& f = e.ply_frames[0];
    movelist_init(f.moves, e.move_store, pos);
    generate_moves(f.moves);
    f.moves.hash_move = parse_move("a7a8n", pos);
    f.killers[0] = parse_move("f3e5", pos);
    f.mate_killers[1] = parse_move("e4d5", pos);
    score_moves(f);

    struct Row {
        const char* move;
        int score;
    } rows[] = {
        {"a7a8n", INT_MAX},      // hash move above its own row
        {"e4d5", INT_MAX - 2},   // mate killer, although a capture
        {"e1c1", 30},            // castling
        {"a7a8q", 32767},        // queen promotion
        {"a7b8q", 32767},        // capture-promotion scored as a promotion
        {"a7b8n", -32766},       // under-promotions below everything
        {"a7a8b", -32765},
        {"a7b8r", -32764},
        {"f3e5", 50},            // killer
        {"f3g5", -2},            // piece-square gain
        {"h1h2", 1},
        {"e1d2", 310},           // king captures: the captured value
        {"f3d2", 310},           // equal types: exchange value
        {"a1a5", -420},          // rook takes a pawn defended by a pawn
    };
    for (const Row& r : rows) {
        const Move m = parse_move(r.move, pos);
        const MoveEntry* p = f.moves.begin;
        while (p < f.moves.end && p->move != m) ++p;
        ASSERT_LT(p, f.moves.end) << r.move << " not generated";
        EXPECT_EQ(p->score, r.score) << r.move;
    }
    // Good: hash, mate killer, castling, two queen promotions, killer, two
    // captures of the knight on d2.
    EXPECT_EQ(f.moves.sort_limit, 8 + ((f.moves.count - 8) >> 3));
}

TEST(MoveOrdering, PawnTakesKnightScoresByValues) {
    Engine& e = fresh_engine(ORDERING_FEN);
    PlyFrame& f = e.ply_frames[0];
    movelist_init(f.moves, e.move_store, e.position);
    generate_moves(f.moves);
    score_moves(f);
    const Move m = parse_move("e4d5", e.position);
    const MoveEntry* p = f.moves.begin;
    while (p < f.moves.end && p->move != m) ++p;
    ASSERT_LT(p, f.moves.end);
    EXPECT_EQ(p->score, 210);
}

// Seventeen under-promotions, rook ones at 10, 12, 14 and 16: with no good
// move sort_limit is 2, so exactly three come by selection.
TEST(MoveOrdering, OnlyTheFirstSortLimitPlusOneMovesAreSelected) {
    Engine& e = fresh_engine(START_FEN);
    PlyFrame& f = e.ply_frames[0];
    MoveList& list = f.moves;
    movelist_init(list, e.move_store, e.position);
    for (int i = 0; i < 17; ++i) {
        const int promo = (i >= 10 && i % 2 == 0) ? ROOK : KNIGHT;
        list.end->move = make_move_word(i, i + 40, PAWN, 0, promo);
        ++list.end;
    }
    list.count = 17;
    score_moves(f);
    EXPECT_EQ(list.sort_limit, 2);
    const int expected[17] = {10, 12, 14, 3, 4, 5, 6, 7, 8, 9, 0, 11, 1, 13, 2, 15, 16};
    for (int want : expected) EXPECT_EQ(from_square(movelist_next(list)), want);
    EXPECT_EQ(movelist_next(list), 0u);
}

TEST(MoveOrdering, SelectionTakesEarliestBestAndNeverHandsOutExcludedEntries) {
    Engine& e = fresh_engine(START_FEN);
    MoveList& list = e.ply_frames[0].moves;
    movelist_init(list, e.move_store, e.position);
    const int scores[6] = {5, SCORE_NEVER, 9, 9, 1, 3};
    for (int i = 0; i < 6; ++i) *list.end++ = MoveEntry{Move(100 + i), scores[i]};
    list.count = 6;
    list.sort_limit = 1;
    const Move expected[] = {102, 103, 100, 104, 105, 0};
    for (Move want : expected) EXPECT_EQ(movelist_next(list), want);

    // Selection over nothing but excluded entries hands out nothing.
    movelist_init(list, e.move_store, e.position);
    *list.end++ = MoveEntry{7, SCORE_NEVER};
    list.count = list.sort_limit = 1;
    EXPECT_EQ(movelist_next(list), 0u);
    EXPECT_EQ(list.current, list.begin);
}

// Placeholders held before a list (MoveList::held) must hand out the moves
// in the order stored placeholders at its head would: the swaps of the
// selection move entries about, so equal scores come out in another order
// without them (9, then 5 at 101 before 5 at 102 with a placeholder ahead;
// 102 before 101 without).
TEST(MoveOrdering, HeldPlaceholdersSelectLikeStoredOnes) {
    struct Case {
        std::vector<int32_t> scores;
        int placeholders;
        int sort_limit;  // -1: every entry by selection
    };
    const Case cases[] = {
        {{5, 5, 9}, 1, -1},
        {{5, 5, 9}, 0, -1},
        {{3, 7, 7, 1, 7, 3, SCORE_NEVER, 7}, 3, -1},
        {{3, 7, 7, 1, 7, 3, SCORE_NEVER, 7}, 9, -1},
        {{3, 7, 7, 1, 7, 3, SCORE_NEVER, 7}, 2, 3},
        {{1, 1, 1, 1}, 2, 1},
        {{SCORE_NEVER, SCORE_NEVER}, 2, -1},
    };
    Engine& e = fresh_engine(START_FEN);
    MoveList& list = e.ply_frames[0].moves;
    for (const Case& c : cases) {
        const int n = int(c.scores.size());
        std::vector<Move> stored, held;
        for (int pass = 0; pass < 2; ++pass) {
            movelist_init(list, e.move_store, e.position);
            if (pass == 0)
                for (int i = 0; i < c.placeholders; ++i) *list.end++ = MoveEntry{NULL_MOVE, SCORE_NEVER};
            else
                list.held = c.placeholders;
            for (int i = 0; i < n; ++i) *list.end++ = MoveEntry{Move(101 + i), c.scores[i]};
            list.count = n + c.placeholders;
            list.sort_limit = c.sort_limit < 0 ? list.count : c.sort_limit;
            std::vector<Move>& out = pass == 0 ? stored : held;
            while (const Move m = movelist_next(list)) out.push_back(m);
        }
        EXPECT_EQ(held, stored) << "case with " << c.placeholders << " placeholders, sort limit " << c.sort_limit;
    }
    movelist_init(list, e.move_store, e.position);
    list.held = 1;
    const int32_t scores[3] = {5, 5, 9};
    for (int i = 0; i < 3; ++i) *list.end++ = MoveEntry{Move(101 + i), scores[i]};
    list.count = list.sort_limit = 4;
    const Move expected[] = {103, 101, 102, 0};
    for (Move want : expected) EXPECT_EQ(movelist_next(list), want);
}

TEST(MoveOrdering, KillerSlots) {
    Engine& e = fresh_engine(START_FEN);
    PlyFrame& f = e.ply_frames[3];
    const Move a = make_move_word(12, 28, PAWN, 0, 0);
    const Move b = make_move_word(6, 21, KNIGHT, 0, 0);
    const Move c = make_move_word(21, 36, KNIGHT, PAWN, 0);

    update_killers(a, false, f);
    update_killers(a, false, f);
    EXPECT_EQ(f.killers[0], a);
    EXPECT_EQ(f.killers[1], a);
    update_killers(b, false, f);  // slot 0 only; slot 1 keeps a
    EXPECT_EQ(f.killers[0], b);
    EXPECT_EQ(f.killers[1], a);
    update_killers(c, false, f);  // captures are no quiet killers
    EXPECT_EQ(f.killers[0], b);
    update_killers(c, true, f);  // but mate killers
    EXPECT_EQ(f.mate_killers[0], c);
    EXPECT_EQ(f.mate_killers[1], 0u);
    update_killers(c, true, f);
    EXPECT_EQ(f.mate_killers[1], c);
}

}  // namespace
