// Generation order and the legality rules folded into the generator.
#include <gtest/gtest.h>

#include <string>

#include "move_test_util.h"
#include "moves/makemove.h"

namespace {

TEST(MoveGen, StartPositionOrder) {
    Position pos = fixture_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(moves_text(pos),
              "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
              "b1a3 b1c3 g1f3 g1h3");
    // Quiescence gets every pawn advance and no quiet piece move.
    EXPECT_EQ(moves_text(pos, true),
              "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4");
}

TEST(MoveGen, NormalSequenceOrder) {
    // Pawn captures (promotions queen first), piece captures by kind, king
    // captures, then pawn pushes, quiet piece moves, castling, quiet king moves.
    Position pos = fixture_position("1n2k3/P7/8/3p4/4P3/8/8/R3K2n w Q - 0 1");
    EXPECT_EQ(moves_text(pos),
              "e4d5 a7b8q a7b8r a7b8b a7b8n e4e5 a7a8q a7a8r a7a8b a7a8n "
              "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 e1c1 e1d1 e1f1 e1d2 e1e2");
    // Quiescence: every pawn advance first, then the captures.
    EXPECT_EQ(moves_text(pos, true), "e4e5 a7a8q a7a8r a7a8b a7a8n e4d5 a7b8q a7b8r a7b8b a7b8n");
}

TEST(MoveGen, EvasionOrder) {
    // King captures, captures of the checker, en passant, interpositions, king moves.
    Position pos = fixture_position("8/8/3n4/5k2/3pP3/2N5/8/4K3 b - e3 0 1");
    EXPECT_EQ(moves_text(pos), "d6e4 d4e3 f5f4 f5g4 f5e5 f5g5 f5e6 f5f6 f5g6");
    // A rook check: the capture, then blocks square by square (blockers by
    // ascending origin, pawns with single and double steps), then the king.
    Position block = fixture_position("k7/8/8/8/K6r/5P2/2N1P3/4B3 w - - 0 1");
    EXPECT_EQ(moves_text(block), "e1h4 e1b4 c2b4 c2d4 e2e4 f3f4 a4a3 a4b3 a4a5 a4b5");
}

struct PresenceCase {
    const char* fen;
    const char* move;
    bool generated;
    int fen_version;
};

class MoveGenPresence : public testing::TestWithParam<PresenceCase> {};

TEST_P(MoveGenPresence, MoveIsGeneratedOrNot) {
    const PresenceCase& c = GetParam();
    Position pos = fixture_position(c.fen);
    EXPECT_EQ(find_move(pos, c.move, c.fen_version) != 0, c.generated) << c.fen << " " << c.move;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MoveGenPresence,
    testing::Values(
        // Pawn pinned on a diagonal: takes the pinner only, cannot advance.
        PresenceCase{"k7/8/2b1n3/3P4/8/8/6K1/8 w - - 0 1", "d5c6", true, 0},
        PresenceCase{"k7/8/2b1n3/3P4/8/8/6K1/8 w - - 0 1", "d5e6", false, 0},
        PresenceCase{"k7/8/2b1n3/3P4/8/8/6K1/8 w - - 0 1", "d5d6", false, 0},
        // Rook pinned on a diagonal has no move; queen pinned on a file keeps to it.
        PresenceCase{"k7/8/8/8/8/2b5/3R4/4K3 w - - 0 1", "d2d3", false, 0},
        PresenceCase{"k3r3/8/8/8/8/8/4Q3/4K3 w - - 0 1", "e2e8", true, 0},
        PresenceCase{"k3r3/8/8/8/8/8/4Q3/4K3 w - - 0 1", "e2e3", true, 0},
        PresenceCase{"k3r3/8/8/8/8/8/4Q3/4K3 w - - 0 1", "e2d2", false, 0},
        // Castling through an attacked square; b1 may be attacked, d1 not.
        PresenceCase{"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1g1", false, 0},
        PresenceCase{"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true, 0},
        PresenceCase{"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false, 0},
        PresenceCase{"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, 0},
        PresenceCase{"4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1", "e1c1", false, 0},
        // Chess960: the king's destination is tested with king and rook
        // lifted, also when the king does not move.
        PresenceCase{"4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", "c1b1", false, 2},
        PresenceCase{"4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", "c1h1", true, 2},
        PresenceCase{"1r4kr/8/b7/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1", true, 2},
        PresenceCase{"1r4kr/8/b7/8/8/8/8/1R4KR w HBhb - 0 1", "g1b1", false, 2},
        PresenceCase{"rk5r/8/8/7b/8/8/8/RK5R w HAha - 0 1", "b1a1", true, 2},
        PresenceCase{"rk5r/8/8/7b/8/8/8/RK5R w HAha - 0 1", "b1h1", false, 2},
        // En passant: a diagonal pin that the capture stays on allows it.
        PresenceCase{"8/k7/8/8/3pP3/8/8/4K1B1 b - e3 0 1", "d4e3", true, 0},
        PresenceCase{"8/6k1/8/8/2Pp4/8/4P3/B3K3 b - c3 0 1", "d4c3", true, 0},
        PresenceCase{"8/6k1/8/8/2Pp4/8/4P3/B3K3 b - c3 0 1", "d4d3", false, 0},
        // A pinned white pawn taking en passant towards its own king along the pin.
        PresenceCase{"6K1/8/8/3Pp3/8/1b6/8/7k w - e6 0 1", "d5e6", true, 0}));

TEST(MoveGen, DoubleCheckOnlyKingMoves) {
    Position pos = fixture_position("4k3/2b5/3N4/r7/8/8/8/4R1K1 b - - 0 1");
    EXPECT_EQ(moves_text(pos), "e8d7 e8d8 e8f8");
}

TEST(MoveGen, EnPassantFlagOnDoublePush) {
    // d4 shields its king on a7 along the diagonal that d4xe3 keeps to.
    Position pos = fixture_position("8/k7/8/8/3p4/8/4P3/4K1B1 w - - 0 1");
    const Move m = find_move(pos, "e2e4");
    ASSERT_NE(m, 0u);
    EXPECT_TRUE(ep_available(m));
    make_move(pos, m);
    EXPECT_EQ(pos.ep_square, E3);
    // d4xe3 would open the fourth rank between Ka4 and Rh4: no flag.
    Position quiet = fixture_position("8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(ep_available(find_move(quiet, "e2e4")));
}

TEST(MoveGen, EmptyListReadsMoveZero) {
    Position pos = fixture_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.begin, list.end);
    EXPECT_EQ(storage[0].move, 0u);
    EXPECT_EQ(count_legal_moves(pos), 0);
}

// The quiescence list must be the capture list entry for entry, with the
// pushes quiescence never hands out (quiet ones, push under-promotions) as
// placeholders at their places (held, not stored, at the head): the
// selection swaps entries about, so the places decide which of two equal
// captures comes out first.
void expect_quiescence_list_matches(Position& pos, int depth, std::string& path) {
    if (!pos.in_check) {
        MoveEntry full[MAX_MOVES], quiescence[MAX_MOVES];
        MoveList a, b;
        movelist_init(a, full, pos);
        movelist_init(b, quiescence, pos);
        generate_captures(a);
        generate_quiescence_moves(b);
        ASSERT_EQ(a.count, b.count) << path;
        ASSERT_EQ(b.end - b.begin + b.held, b.count) << path;
        for (int i = 0; i < a.count; ++i) {
            const Move m = full[i].move;
            const bool discarded = !captured_piece(m) && !(moving_piece(m) == PAWN && to_square(m) == pos.ep_square) &&
                                   promotion_piece(m) != QUEEN;
            // The first b.held entries are only counted.
            if (i < b.held) {
                ASSERT_TRUE(discarded) << path << " entry " << i;
                continue;
            }
            const MoveEntry& q = quiescence[i - b.held];
            if (discarded) {
                ASSERT_EQ(q.move, NULL_MOVE) << path << " entry " << i;
                ASSERT_EQ(q.score, SCORE_NEVER) << path << " entry " << i;
            } else {
                ASSERT_EQ(q.move, m) << path << " entry " << i;
            }
        }
    }
    if (depth == 0) return;
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    for (const MoveEntry* e = list.begin; e != list.end; ++e) {
        char text[8];
        move_to_text(text, e->move, pos, 2);
        const size_t length = path.size();
        path += ' ';
        path += text;
        make_move(pos, e->move);
        expect_quiescence_list_matches(pos, depth - 1, path);
        unmake_move(pos);
        path.resize(length);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(MoveGen, QuiescenceListKeepsThePlacesOfDiscardedPushes) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkb1r/1p1ppp1p/7n/p1p5/Q3Pp1P/P1P3P1/1P1P4/RNB1KBNR b KQkq e3 0 7",
        // Pawns pinned on the king's file (they may push) and on a diagonal (they may not).
        "4k3/4r3/8/1b6/8/2P5/3PP3/4K3 w - - 0 1",
        "4k3/3pp3/2p5/8/1B6/8/4R3/4K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        std::string path = fen;
        Position pos = fixture_position(fen);
        expect_quiescence_list_matches(pos, 2, path);
    }
}

}  // namespace
