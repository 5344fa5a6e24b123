// Pawn structure: the masks, the structure score and the pawn cache.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "engine/tables.h"
#include "eval/eval.h"

namespace {

Engine& engine_at(const char* fen) {
    static Engine e;
    static bool allocated = false;
    if (!allocated) {
        resize_pawn_cache(e, 1);
        allocated = true;
    }
    int version = 0;
    EXPECT_TRUE(parse_fen(e.position, fen, version)) << fen;
    clear_pawn_cache(e);
    e.stats = SearchStats{};
    return e;
}

Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= square_bb(s);
    return b;
}

TEST(PawnMasks, PassedAndWeakPawns) {
    const struct {
        const char* fen;
        Bitboard passed_white, passed_black, weak_white, weak_black;
    } cases[] = {
        // Side by side on e5 and d5: both passed, both isolated.
        {"7k/8/8/3pP3/8/8/8/K7 w - - 0 1", squares({E5}), squares({D5}), squares({E5}), squares({D5})},
        // A black pawn ahead on a neighbouring file or on the same file stops e5.
        {"7k/8/5p2/4P3/8/8/8/K7 w - - 0 1", 0, 0, squares({E5}), squares({F6})},
        {"7k/4p3/8/4P3/8/8/8/K7 w - - 0 1", 0, 0, squares({E5}), squares({E7})},
        // Doubled c-pawns with no neighbours are both weak; b2 covers both, b3 only c3.
        {"7k/8/8/8/8/2P5/2P5/K7 w - - 0 1", squares({C2, C3}), 0, squares({C2, C3}), 0},
        {"7k/8/8/8/8/2P5/1PP5/K7 w - - 0 1", squares({B2, C2, C3}), 0, 0, 0},
        {"7k/8/8/8/8/1PP5/2P5/K7 w - - 0 1", squares({B3, C2, C3}), 0, squares({C2}), 0},
        // A black pawn is covered by a neighbour beside or behind it (north).
        {"7k/2p5/3p4/8/8/8/8/K7 w - - 0 1", 0, squares({C7, D6}), 0, squares({C7})},
        // Edge files: no wrap from a to h.
        {"7k/p7/8/8/8/8/7P/K7 w - - 0 1", squares({H2}), squares({A7}), squares({H2}), squares({A7})},
    };
    for (const auto& c : cases) {
        Engine& e = engine_at(c.fen);
        int score;
        const PawnInfo& info = pawn_structure(e, score);
        EXPECT_EQ(info.passed[WHITE], c.passed_white) << c.fen;
        EXPECT_EQ(info.passed[BLACK], c.passed_black) << c.fen;
        EXPECT_EQ(info.weak[WHITE], c.weak_white) << c.fen;
        EXPECT_EQ(info.weak[BLACK], c.weak_black) << c.fen;
    }
}

TEST(PawnMasks, FileSets) {
    Engine& e = engine_at("7k/p7/8/8/2p5/2P5/7P/K7 w - - 0 1");
    int score;
    const PawnInfo& info = pawn_structure(e, score);
    EXPECT_EQ(info.black_only_files, FILE_A_BB);
    EXPECT_EQ(info.white_only_files, file_bb(7));
    EXPECT_EQ(info.open_files, ~(FILE_A_BB | file_bb(2) | file_bb(7)));
}

TEST(PawnStructure, Scores) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        // Passed e7, and blocked by a knight.
        {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", 60},
        {"4n2k/4P3/8/8/8/8/8/K7 w - - 0 1", 50},
        {"7k/8/8/8/8/8/4p3/K3N3 w - - 0 1", -50},
        // Rook behind passed e4 only when everything between is occupied.
        {"7k/8/8/8/4P3/8/8/K3R3 w - - 0 1", 30},
        {"7k/8/8/8/4P3/4N3/4N3/K3R3 w - - 0 1", 40},
        {"7k/8/8/8/4P3/4R3/8/K7 w - - 0 1", 40},
        {"7k/8/8/8/8/4P3/8/K3R3 w - - 0 1", 20},
        {"7k/4P3/4N3/4N3/4N3/4N3/4N3/K3R3 w - - 0 1", 70},
        {"7k/8/8/8/4P3/8/8/K3r3 w - - 0 1", 22},
        {"7k/8/8/8/4P3/4r3/8/K7 w - - 0 1", 12},
        // Black passed and weak d6: a chained white rook above counts twice (behind the
        // passer, above the weak pawn), a chained black rook above only behind the passer.
        {"3R4/3n4/3p4/7k/8/8/8/K7 w - - 0 1", -20 + 8 + 10 + 10},
        {"3r3k/8/3p4/8/8/8/8/K7 w - - 0 1", -20},
        {"7k/3r4/3p4/8/8/8/8/K7 w - - 0 1", -20 - 10},
        // Weak d6 (not passed because of e5) under a white rook: rook d8 with d7 empty
        // (+8 half-open, -15 weak e5, +15 weak d6), rook d7 chained +10; from below never.
        {"3R4/8/3p4/4P2k/8/8/8/K7 w - - 0 1", 8},
        {"7k/3R4/3p4/4P3/8/8/8/K7 w - - 0 1", 18},
        {"7k/8/3p4/3RP3/8/8/8/K7 w - - 0 1", 23},
        // Weak white e5 blocked by a black knight; the black rook above counts -10.
        {"7k/8/3pn3/4P3/8/8/8/K7 w - - 0 1", -15},
        {"4r2k/8/3pn3/4P3/8/8/8/K7 w - - 0 1", -15 - 8},
        {"7k/4r3/3p4/4P3/8/8/8/K7 w - - 0 1", -8},
        {"7k/4r3/3pn3/4P3/8/8/8/K7 w - - 0 1", -15 - 8 - 10},
        {"7k/8/3pr3/4P3/8/8/8/K7 w - - 0 1", -15 - 8 - 10},
        // Rooks on open and half-open files (weak b2 and a7 cancel out).
        {"1r4k1/p7/8/8/8/8/1P6/R5KR w - - 0 1", 8 + 16 - 8},
        {"r6k/p6r/8/8/8/8/1P6/1R4KR w - - 0 1", 16 - 16},
        // No pawns at all: every file is open.
        {"7k/8/8/8/8/8/8/K5R1 w - - 0 1", 16},
    };
    for (const auto& c : cases) {
        Engine& e = engine_at(c.fen);
        int score = -9999;
        pawn_structure(e, score);
        EXPECT_EQ(score, c.expected) << c.fen;
    }
}

TEST(PawnCache, HitsReplacementAndThePawnlessKey) {
    Engine& e = engine_at("7k/8/8/3pP3/8/8/8/K7 w - - 0 1");
    // Every structure shares one slot.
    const uint32_t mask = e.pawn_cache_mask;
    e.pawn_cache_mask = 0;
    int score;
    pawn_structure(e, score);
    pawn_structure(e, score);
    EXPECT_EQ(e.stats.pawn_eval_calls, 2u);
    EXPECT_EQ(e.stats.pawn_cache_hits, 1u);
    EXPECT_EQ(e.pawn_cache_filled, 1u);

    // Another structure in the same slot replaces it; the old one then misses.
    Position first = e.position;
    int version = 0;
    ASSERT_TRUE(parse_fen(e.position, "7k/8/8/3p4/8/8/8/K7 w - - 0 1", version));
    const PawnInfo& other = pawn_structure(e, score);
    EXPECT_EQ(other.key, e.position.pawn_key);
    EXPECT_EQ(other.passed[WHITE], 0u);
    e.position = first;
    const PawnInfo& again = pawn_structure(e, score);
    EXPECT_EQ(e.stats.pawn_cache_hits, 1u);
    EXPECT_EQ(again.passed[WHITE], square_bb(E5));
    e.pawn_cache_mask = mask;

    // Without pawns the key may be 0, the key of an empty slot: never a hit.
    Engine& p = engine_at("7k/8/8/8/8/8/8/K5R1 w - - 0 1");
    ASSERT_EQ(p.position.pawn_key, 0u);
    for (int i = 0; i < 2; i++) {
        const PawnInfo& info = pawn_structure(p, score);
        EXPECT_EQ(info.open_files, ~Bitboard(0));
        EXPECT_EQ(score, 16);
    }
    EXPECT_EQ(p.stats.pawn_cache_hits, 0u);
    EXPECT_EQ(p.pawn_cache_filled, 0u);
}

}  // namespace
