// Static evaluation: lazy exit, cache use, bare-king endings, the full sum
// and its colour symmetry.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "board/fen.h"
#include "engine/tables.h"
#include "eval/eval.h"

namespace {

constexpr int INF = 30000;

// One engine for all tests, its caches allocated once and emptied per position.
Engine& engine_at(const char* fen) {
    static Engine e;
    static bool allocated = false;
    if (!allocated) {
        resize_eval_cache(e, 1);
        resize_pawn_cache(e, 1);
        allocated = true;
    }
    int version = 0;
    EXPECT_TRUE(parse_fen(e.position, fen, version)) << fen;
    clear_eval_cache(e);
    clear_pawn_cache(e);
    e.stats = SearchStats{};
    return e;
}

// The same position with colours exchanged and the board turned over.
std::string colour_mirror(const std::string& fen) {
    const size_t space = fen.find(' ');
    std::string placement = fen.substr(0, space), rest = fen.substr(space + 1);
    std::string ranks[8];
    int r = 0;
    for (char ch : placement) {
        if (ch == '/')
            r++;
        else
            ranks[r] += char(std::isalpha(ch) ? (std::isupper(ch) ? std::tolower(ch) : std::toupper(ch)) : ch);
    }
    std::string out;
    for (int i = 7; i >= 0; i--) out += ranks[i] + (i ? "/" : "");
    out += rest[0] == 'w' ? " b" : " w";
    return out + rest.substr(1);
}

// evaluate minus the material and piece-square sums: the terms beyond them.
int terms_of(Engine& e) {
    const Position& p = e.position;
    const int base = p.material[WHITE] - p.material[BLACK] + p.posq[WHITE] - p.posq[BLACK];
    return evaluate(e, -INF, INF) - (p.side == WHITE ? base : -base);
}

struct Case {
    const char* fen;
    int expected;
};

TEST(Evaluate, BareKingEndingsUseOnlyMaterialAndTables) {
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/2BBBK2 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3bK3 w - - 0 1", 0},
        // Rook: the bare king in the corner, in the centre; Black the stronger side.
        {"8/8/8/8/8/8/8/k3K2R w - - 0 1", 616},
        {"8/8/8/8/4k3/8/8/4K2R w - - 0 1", 520},
        {"8/8/8/8/8/8/8/K3k2r w - - 0 1", -616},
        {"8/8/8/8/8/8/8/K3k2r b - - 0 1", 616},
        {"k7/8/8/8/8/8/8/2B1KB2 w - - 0 1", 726},
        // Bishop and knight, light bishop (f1): the light corners a8 and h1 score best.
        {"k7/8/8/8/8/8/8/4KBN1 w - - 0 1", 761},
        {"7k/8/8/8/8/8/8/4KBN1 w - - 0 1", 649},
        {"8/8/8/8/3k4/8/8/4KBN1 w - - 0 1", 625},
        // Dark bishop (c1): the dark corners a1 and h8, and a raised square d3.
        {"k7/8/8/8/8/8/8/2B1KN2 w - - 0 1", 649},
        {"7k/8/8/8/8/8/8/2B1KN2 w - - 0 1", 761},
        {"8/8/8/8/8/3k4/8/2B1KN2 w - - 0 1", 709},
        {"8/8/8/8/8/1k6/8/2B1KN2 w - - 0 1", 701},
        // Black with a light bishop (f1) against the white king on a8.
        {"K7/8/8/8/8/8/8/4kbn1 b - - 0 1", 761},
    };
    for (const Case& c : cases) {
        Engine& e = engine_at(c.fen);
        EXPECT_EQ(evaluate(e, -INF, INF), c.expected) << c.fen;
        const EvalCacheEntry& slot = e.eval_cache_entries[e.position.hash_key & e.eval_cache_mask];
        EXPECT_EQ(slot.key, e.position.hash_key) << c.fen;
        EXPECT_EQ(slot.value, e.position.side == WHITE ? c.expected : -c.expected) << c.fen;
        EXPECT_EQ(e.stats.pawn_eval_calls, 0u) << c.fen;
    }
}

TEST(Evaluate, KingAndPawnIsNoBareKingCase) {
    Engine& e = engine_at("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    evaluate(e, -INF, INF);
    EXPECT_EQ(e.stats.pawn_eval_calls, 1u);
}

// Values beyond material and piece-square sums, worked out term by term.
TEST(Evaluate, FullSumTerms) {
    const Case cases[] = {
        // Back rank: knight b1 and king e1 between the rooks (-4), the queen not;
        // rooks on open files +32, knight undeveloped -10, black king open +72.
        {"4k3/8/n7/8/8/8/8/RN1QK2R w - - 0 1", 90},
        // Black queen without a rook: no white king-safety term; three passed pawns +30.
        {"4k3/8/8/3q4/8/8/5PPP/6K1 w - - 0 1", 30},
        // With a black rook the white shelter counts (+14), the rook on the open a-file -16.
        {"r3k3/8/8/3q4/8/8/5PPP/6K1 w - - 0 1", 28},
        // Black's back rank: every black piece between its rooks +2 each (+6), undeveloped
        // minors +20 and -10, black rooks on open files -32, the c8 bishop's mobility -14.
        {"rnb1k2r/8/8/8/8/8/8/4K1N1 w - - 0 1", -30},
        // Bishop pair +10, mobility of b2 and g2 (9 squares each) +36, passed a7 -10.
        {"4k3/p7/8/8/8/8/1B4B1/4K3 w - - 0 1", 36},
    };
    for (const Case& c : cases) {
        Engine& e = engine_at(c.fen);
        EXPECT_EQ(terms_of(e), c.expected) << c.fen;
    }
}

TEST(Evaluate, LazyExitIsStrictAndNeverForTheFullWindow) {
    const char* fen = "4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1";
    Engine& e = engine_at(fen);
    const int full = evaluate(e, -INF, INF);
    ASSERT_NE(full, 950);
    const int L = 950;
    const struct {
        int alpha, beta;
        bool lazy;
    } windows[] = {
        {L + 316, L + 400, true}, {L + 315, L + 400, false}, {-INF, L - 316, true},
        {-INF, L - 315, false},   {-MATE_BOUND, MATE_BOUND, false},
    };
    for (const auto& w : windows) {
        Engine& f = engine_at(fen);
        const int v = evaluate(f, w.alpha, w.beta);
        EXPECT_EQ(v, w.lazy ? L : full) << w.alpha << " " << w.beta;
        EXPECT_EQ(f.stats.eval_calls, 1u);
        EXPECT_EQ(f.eval_cache_filled, w.lazy ? 0u : 1u);
        EXPECT_EQ(f.stats.pawn_eval_calls, w.lazy ? 0u : 1u);
    }
    // The material difference is seen by the side to move.
    Engine& b = engine_at("4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 b - - 0 1");
    EXPECT_EQ(evaluate(b, -L + 316, INF), -L);
    EXPECT_EQ(b.eval_cache_entries[b.position.hash_key & b.eval_cache_mask].key, 0u);
}

TEST(Evaluate, FullWindowWithAQueenUpIsNeverLazy) {
    Engine& e = engine_at("4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1");
    EXPECT_NE(evaluate(e, -MATE_BOUND, MATE_BOUND), 1050);
    EXPECT_EQ(e.stats.pawn_eval_calls, 1u);
}

TEST(Evaluate, BlackToMoveIsTheExactNegationAlsoFromTheCache) {
    const char* fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k3/8/8/3q4/8/8/5PPP/6K1 w - - 0 1",
        "8/8/8/8/8/8/8/k3K2R w - - 0 1",
    };
    for (const char* fen : fens) {
        std::string black = fen;
        black[black.find(" w ") + 1] = 'b';
        const int white_value = evaluate(engine_at(fen), -INF, INF);
        Engine& e = engine_at(black.c_str());
        EXPECT_EQ(evaluate(e, -INF, INF), -white_value) << fen;
        EXPECT_EQ(evaluate(e, -INF, INF), -white_value) << fen;
        EXPECT_EQ(e.stats.eval_cache_hits, 1u);
        EXPECT_EQ(e.stats.eval_calls, 2u);
    }
}

// Where the deliberately one-sided terms (back rank, rooks above weak pawns)
// do not apply, a position and its colour-mirrored copy score alike.
TEST(Evaluate, ColourMirrorScoresAlike) {
    const char* fens[] = {
        // One rook for one minor piece, for either colour.
        "r3k3/pp6/8/8/8/8/PP6/1N2K3 w - - 0 1",
        "1n2k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1",
        // A rook for two minors and the exchange the other way round.
        "r3k3/pp6/8/8/8/8/PP6/1NB1K3 w - - 0 1",
        "r1b2rk1/ppppqppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPPQPPP/R1B2RK1 w - - 8 7",
        "2r3k1/5ppp/8/3P4/8/8/5PPP/3R2K1 b - - 0 1",
        "6k1/2p2ppp/8/1P6/4n3/8/5PPP/1q1Q2K1 w - - 0 1",
    };
    for (const char* fen : fens) {
        const int original = evaluate(engine_at(fen), -INF, INF);
        const std::string mirrored = colour_mirror(fen);
        EXPECT_EQ(evaluate(engine_at(mirrored.c_str()), -INF, INF), original) << fen << " / " << mirrored;
    }
}

}  // namespace
