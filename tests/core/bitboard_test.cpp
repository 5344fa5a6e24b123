// Geometry and attack tables against a slow, obviously correct reference.
#include <gtest/gtest.h>

#include "core/bitboard.h"

namespace {

Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= square_bb(s);
    return b;
}

// Sliding attacks walked square by square with file/rank arithmetic.
Bitboard reference_slide(int s, int df, int dr, Bitboard occ) {
    Bitboard b = 0;
    // The walk starts one step away from s, so s itself is neither attacked nor tested as a
    // blocker.
    for (int f = file_of(s) + df, r = rank_of(s) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        b |= square_bb(make_square(f, r));
        // The blocker's square is added before the break: an attack includes the first occupied
        // square and nothing behind it.
        if (has_square(occ, make_square(f, r))) break;
    }
    return b;
}

Bitboard reference_line(int s, int line, Bitboard occ) {
    // The line number indexes the rows, so they must keep the order of the LINE_ constants: a step
    // along the rank, the file, the antidiagonal (H1 towards A8) and the diagonal.
    static const int DIR[4][2] = {{1, 0}, {0, 1}, {-1, 1}, {1, 1}};
    int df = DIR[line][0], dr = DIR[line][1];
    return reference_slide(s, df, dr, occ) | reference_slide(s, -df, -dr, occ);
}

}  // namespace

TEST(DirectionTable, NamedPairs) {
    struct Case {
        int a, b, line;
    } cases[] = {{E1, E8, LINE_FILE},         {A1, H8, LINE_DIAGONAL}, {H1, A8, LINE_ANTIDIAGONAL},
                 {B1, A2, LINE_ANTIDIAGONAL}, {A1, B3, LINE_NONE},     {D4, D4, LINE_NONE},
                 {A4, H4, LINE_RANK},         {H4, A5, LINE_NONE}};
    // Each pair is looked up both ways round, as the table must be symmetric. A square paired with
    // itself has no line.
    for (const Case& c : cases) {
        EXPECT_EQ(direction_table[c.a][c.b], c.line) << c.a << " " << c.b;
        EXPECT_EQ(direction_table[c.b][c.a], c.line) << c.b << " " << c.a;
    }
}

TEST(LineMask, InteriorSquaresOnly) {
    EXPECT_EQ(line_mask[A1][LINE_ANTIDIAGONAL], 0u);
    EXPECT_EQ(line_mask[A1][LINE_RANK], squares({B1, C1, D1, E1, F1, G1}));
    // Both ends of the file are left out besides D4 itself, since a slide stops at the edge
    // whether or not a piece stands there.
    EXPECT_EQ(line_mask[D4][LINE_FILE], squares({D2, D3, D5, D6, D7}));
    EXPECT_EQ(line_mask[A1][LINE_DIAGONAL], squares({B2, C3, D4, E5, F6, G7}));
    // Six is the limit because the magic index has six bits, which number at most 64 subsets.
    for (int s = 0; s < 64; ++s)
        for (int l = 0; l < 4; ++l) EXPECT_LE(popcount(line_mask[s][l]), 6);
}

// The multipliers must map every subset of every mask to its own index.
TEST(LineMagic, CollisionFreeForEverySubset) {
    for (int s = 0; s < 64; ++s)
        for (int l = 0; l < 4; ++l) {
            // Here seen is a set of indices already used, one bit for each of the 64, not a set of
            // board squares.
            Bitboard m = line_mask[s][l], e = 0, seen = 0;
            do {
                // The product wraps at 64 bits and the shift keeps its top six, so idx runs from 0
                // to 63.
                int idx = int((e * line_magic[s][l]) >> 58);
                ASSERT_FALSE(has_square(seen, idx)) << "square " << s << " line " << l;
                seen |= square_bb(idx);
                // Steps to the next subset of m in rising order and returns to 0 after m itself.
                // With m = 1010 in binary, e goes 0, 0010, 1000, 1010, 0. An empty mask gives one
                // pass, with e = 0.
                e = (e - m) & m;
            } while (e);
        }
}

// Every square, line and subset of blockers, against the slow walk.
TEST(LineAttack, MatchesReferenceForAllOccupancies) {
    for (int s = 0; s < 64; ++s)
        for (int l = 0; l < 4; ++l) {
            Bitboard m = line_mask[s][l], occ = 0;
            do {
                Bitboard with_edges = occ | ~m;  // squares off the mask never change the answer
                EXPECT_EQ(line_attack(s, l, occ), reference_line(s, l, occ)) << s << " " << l;
                EXPECT_EQ(line_attack(s, l, with_edges), reference_line(s, l, occ)) << s << " " << l;
                EXPECT_EQ(line_attack(s, l, occ | square_bb(s)), line_attack(s, l, occ));
                occ = (occ - m) & m;
            } while (occ);
        }
}

// Every square and every set of blockers on its mask, for both slider
// kinds, against the slow walk; blockers off the mask (the edges, the
// square itself, other lines) never change the answer.
TEST(SliderAttacks, MatchReferenceForAllBlockerSets) {
    const Bitboard noise = squares({A1, H1, A8, H8, B3, G6, E1, D8});
    for (int s = 0; s < 64; ++s) {
        const Bitboard rook_mask = rook_magics[s].mask, bishop_mask = bishop_magics[s].mask;
        EXPECT_EQ(rook_mask, line_mask[s][LINE_RANK] | line_mask[s][LINE_FILE]) << s;
        EXPECT_EQ(bishop_mask, line_mask[s][LINE_ANTIDIAGONAL] | line_mask[s][LINE_DIAGONAL]) << s;
        Bitboard occ = 0;
        do {
            const Bitboard want = reference_line(s, LINE_RANK, occ) | reference_line(s, LINE_FILE, occ);
            ASSERT_EQ(rook_attacks(s, occ), want) << s;
            // Noise squares on the mask are real blockers and would change the answer, so they are
            // removed first. For a rook on B1, B3 is dropped.
            ASSERT_EQ(rook_attacks(s, occ | (~rook_mask & noise) | square_bb(s)), want) << s;
            // A rook in a corner has 12 mask squares, hence 4096 blocker sets.
            occ = (occ - rook_mask) & rook_mask;
        } while (occ);
        // The rook loop ends with occ back at 0, so the bishop loop starts from the empty set
        // without a reset.
        do {
            const Bitboard want = reference_line(s, LINE_ANTIDIAGONAL, occ) | reference_line(s, LINE_DIAGONAL, occ);
            ASSERT_EQ(bishop_attacks(s, occ), want) << s;
            ASSERT_EQ(bishop_attacks(s, occ | (~bishop_mask & noise) | square_bb(s)), want) << s;
            occ = (occ - bishop_mask) & bishop_mask;
        } while (occ);
    }
}

TEST(LineAttack, NamedCases) {
    EXPECT_EQ(line_attack(A1, LINE_ANTIDIAGONAL, 0), 0u);
    EXPECT_EQ(line_attack(A1, LINE_ANTIDIAGONAL, ~Bitboard(0)), 0u);
    EXPECT_EQ(line_attack(A1, LINE_RANK, 0), squares({B1, C1, D1, E1, F1, G1, H1}));
    Bitboard occ = squares({D4, D6, B4});
    // D4's own bit is ignored. D6 and B4 are attacked but hide D7, D8 and A4.
    EXPECT_EQ(rook_attacks(D4, occ), squares({D5, D6, D3, D2, D1, C4, B4, E4, F4, G4, H4}));
    EXPECT_EQ(line_attack(H4, LINE_RANK, 0) & square_bb(A5), 0u);
    Bitboard a4_diagonal = line_attack(A4, LINE_DIAGONAL, 0);
    EXPECT_EQ(a4_diagonal & (file_bb(7) & (rank_bb(3) | rank_bb(2))), 0u);
    EXPECT_EQ(a4_diagonal, squares({B5, C6, D7, E8}));
    EXPECT_EQ(queen_attacks(A1, squares({B2, A2, B1})), squares({B2, A2, B1}));
}

TEST(LeaperTables, EdgesAndCorners) {
    EXPECT_EQ(pawn_attacks[A2][WHITE], squares({B3}));
    EXPECT_EQ(pawn_attacks[H7][BLACK], squares({G6}));
    // Pawn entries exist for the end ranks too: a black pawn on A1 has no rank below it, so its
    // set is empty.
    EXPECT_EQ(pawn_attacks[A1][BLACK], 0u);
    EXPECT_EQ(pawn_attacks[A1][WHITE], squares({B2}));
    EXPECT_EQ(pawn_attacks[H8][WHITE], 0u);
    EXPECT_EQ(pawn_attacks[E4][BLACK], squares({D3, F3}));
    EXPECT_EQ(knight_attacks[A1], squares({B3, C2}));
    EXPECT_EQ(knight_attacks[H8], squares({G6, F7}));
    EXPECT_EQ(popcount(knight_attacks[D4]), 8);
    EXPECT_EQ(king_attacks[A1], squares({A2, B1, B2}));
    EXPECT_EQ(popcount(king_attacks[E4]), 8);
    EXPECT_EQ(king_attacks[H5], squares({H4, H6, G4, G5, G6}));
}

TEST(BitScan, LowestFirst) {
    EXPECT_EQ(lsb_index(square_bb(63)), 63);
    EXPECT_EQ(lsb_index(square_bb(0)), 0);
    Bitboard b = squares({C1, F3});
    // Each call also clears the returned bit in b, so the second call finds F3 and b ends empty.
    EXPECT_EQ(pop_lsb(b), C1);
    EXPECT_EQ(pop_lsb(b), F3);
    EXPECT_EQ(b, 0u);
}
