// Attack queries (pins, shielding, en-passant legality) and the static
// exchange, as tables of small positions.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "move_test_util.h"
#include "moves/makemove.h"
#include "moves/see.h"

namespace {

struct PinCase {
    const char* fen;
    Bitboard white_pinned;
};

class Pins : public testing::TestWithParam<PinCase> {};

TEST_P(Pins, PinnedPiecesOfWhite) {
    Position pos = fixture_position(GetParam().fen);
    EXPECT_EQ(pinned_pieces(WHITE, pos.king_square[WHITE], pos), GetParam().white_pinned) << GetParam().fen;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pins,
    testing::Values(PinCase{"k3r3/8/8/8/8/8/4B3/4K3 w - - 0 1", square_bb(E2)},
                    // Two own pieces on the line: neither is pinned.
                    PinCase{"k3r3/8/8/8/8/4N3/4B3/4K3 w - - 0 1", 0},
                    // A black knight between the white king and a black rook.
                    PinCase{"k3r3/8/8/8/8/8/4n3/4K3 w - - 0 1", 0},
                    // Pins on all four lines at once, sliders on either side.
                    PinCase{"k7/1q4b1/8/8/r1PKN2r/3B4/8/3r4 w - - 0 1",
                            square_bb(C4) | square_bb(E4) | square_bb(D3)},
                    // A rook does not pin along a diagonal.
                    PinCase{"k7/8/8/8/8/2r5/3B4/4K3 w - - 0 1", 0}));

TEST(Attacks, ShieldsKing) {
    Position pos = fixture_position("k3r3/8/8/8/8/8/4B3/4K3 w - - 0 1");
    EXPECT_TRUE(shields_king(WHITE, E2, pos));
    EXPECT_FALSE(shields_king(WHITE, D2, pos));  // on a diagonal of the king, no slider there
    EXPECT_FALSE(shields_king(WHITE, F3, pos));  // on no line with the king
    // Both directions count: the king already attacked from the far side.
    Position check = fixture_position("k3r3/8/8/8/8/8/4K3/4N3 w - - 0 1");
    EXPECT_TRUE(shields_king(WHITE, E1, check));
}

struct EpCase {
    const char* fen;  // the pusher to move, the pawn still on its start square
    int e;
    bool available;
};

class EpAvailable : public testing::TestWithParam<EpCase> {};

TEST_P(EpAvailable, BeforeAndAfterThePush) {
    const EpCase& c = GetParam();
    Position pos = fixture_position(c.fen);
    const int pusher = pos.side;
    EXPECT_EQ(ep_capture_available(pos, c.e, pusher), c.available) << c.fen;
    // The same answer once the pawn stands on its double-step square.
    make_move(pos, make_move_word(c.e - pawn_push(pusher), c.e + pawn_push(pusher), PAWN, 0, 0));
    EXPECT_EQ(ep_capture_available(pos, c.e, pusher), c.available) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EpAvailable,
    testing::Values(
        // d4xe3 would empty the fourth rank between Ka4 and Rh4.
        EpCase{"8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1", E3, false},
        // With f4 as well, one pawn stays between them.
        EpCase{"8/8/8/8/k2p1p1R/8/4P3/4K3 w - - 0 1", E3, true},
        // d4 shields its king along the file.
        EpCase{"3k4/8/8/8/3p4/8/4P3/3RK3 w - - 0 1", E3, false},
        // d4 shields its king on the a7-g1 diagonal and d4xe3 stays on it.
        EpCase{"8/k7/8/8/3p4/8/4P3/4K1B1 w - - 0 1", E3, true},
        // d4 shields on a1-g7; d4xe3 leaves that diagonal, d4xc3 keeps to it.
        EpCase{"8/6k1/8/8/3p4/8/2P1P3/B3K3 w - - 0 1", E3, false},
        EpCase{"8/6k1/8/8/3p4/8/2P1P3/B3K3 w - - 0 1", C3, true},
        // No enemy pawn beside the destination.
        EpCase{"4k3/8/8/8/1p6/8/4P3/4K3 w - - 0 1", E3, false},
        // A black push, white pawn on f5 next to e5.
        EpCase{"4k3/4p3/8/5P2/8/8/8/4K3 b - - 0 1", E6, true}));

TEST(Attacks, FenKeepsLegalEnPassantSquare) {
    char fen[FEN_BUFFER_SIZE];
    write_fen(fixture_position("8/k7/8/8/3pP3/8/8/4K1B1 b - e3 0 1"), fen);
    EXPECT_STREQ(fen, "8/k7/8/8/3pP3/8/8/4K1B1 b - e3 0 1");
}

struct SeeCase {
    const char* fen;
    const char* move;
    int value;
};

class Exchange : public testing::TestWithParam<SeeCase> {};

TEST_P(Exchange, Value) {
    const SeeCase& c = GetParam();
    Position pos = fixture_position(c.fen);
    const Move m = find_move(pos, c.move);
    ASSERT_NE(m, 0u) << c.move;
    EXPECT_EQ(see(m, pos), c.value) << c.fen << " " << c.move;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Exchange,
    testing::Values(
        SeeCase{"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 310},
        SeeCase{"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850},
        // The e1 rook joins behind e2, so black does better not to recapture.
        SeeCase{"4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", "e2e7", 520},
        // Bf1 is on the other diagonal through d3 but on its far side: counted.
        SeeCase{"4k3/8/8/5p2/4p3/3B4/8/5BK1 w - - 0 1", "d3e4", -115},
        SeeCase{"4k3/8/8/5p2/4p3/3B4/8/6K1 w - - 0 1", "d3e4", -215},
        SeeCase{"4k3/8/3p4/8/8/5N2/8/4K3 w - - 0 1", "f3e5", -310},
        // En passant starts from an empty destination; the king recaptures
        // only when nothing can answer.
        SeeCase{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        SeeCase{"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", -100},
        // Least valuable attacker first: Nxd5 before Qxd5 (queen first would give -420).
        SeeCase{"3qk3/4n3/8/3p4/8/8/3Q4/3RK3 w - - 0 1", "d2d5", -850}));

}  // namespace
