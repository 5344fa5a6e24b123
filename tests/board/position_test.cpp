// Position set-up, the from-scratch sums, the key relations and the tables.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/position.h"
#include "core/zobrist.h"

namespace {

// Positions are large (the undo stack); tests keep theirs off the stack.
Position& scratch(int i = 0) {
    // Two slots let a test hold two positions at once and compare them. Asking for the same index
    // again returns the same object, so an earlier reference to it then shows the newer set-up.
    static Position positions[2];
    return positions[i];
}

// Reads a text into slot i and drops the castling notation reported through version. The check
// does not stop the test: a rejected text leaves the slot as the previous use left it, and the
// checks that follow run on that.
Position& from_fen(const char* fen, int i = 0) {
    Position& pos = scratch(i);
    int version = 0;
    EXPECT_TRUE(parse_fen(pos, fen, version)) << fen;
    return pos;
}

}  // namespace

TEST(Position, StartPosition) {
    Position& pos = scratch();
    set_start_position(pos);
    // Eight pawns at 100, a queen at 950 and two rooks at 520 make 2790, and the four minor pieces
    // supply the other 1250. The king counts nothing here.
    EXPECT_EQ(pos.material[WHITE], 4040);
    EXPECT_EQ(pos.material[BLACK], 4040);
    // Equal sums follow from the mirrored tables: each black piece stands on the rank-flipped
    // square of a white one.
    EXPECT_EQ(pos.posq[WHITE], pos.posq[BLACK]);
    EXPECT_EQ(pos.posq[WHITE], compute_posq(pos, WHITE));
    EXPECT_EQ(pos.castling_info, 15);
    EXPECT_EQ(pos.king_square[WHITE], E1);
    EXPECT_EQ(pos.king_square[BLACK], E8);
    // Each row holds the king-side rook, the queen-side rook and the king's own square, in that
    // order.
    const int8_t expected_castle[2][3] = {{H1, A1, E1}, {H8, A8, E8}};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pos.castle_squares[c][i], expected_castle[c][i]);
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
    // rank_bb counts from zero, so these are ranks 1, 2, 7 and 8.
    EXPECT_EQ(pos.occupied, rank_bb(0) | rank_bb(1) | rank_bb(6) | rank_bb(7));
    EXPECT_EQ(pos.pieces[WHITE][QUEEN], square_bb(D1));
    EXPECT_EQ(pos.pieces[BLACK][KNIGHT], square_bb(B8) | square_bb(G8));
    // The board array gives the type alone. Colour has to come from the pieces bitboards, which is
    // why the black king reads as plain KING.
    EXPECT_EQ(pos.board[E8], KING);
    EXPECT_EQ(pos.board[E4], NONE);
    EXPECT_EQ(pos.hash_key, compute_hash_key(pos));
    EXPECT_EQ(pos.pawn_key, compute_pawn_key(pos));
    // Looks at the far end of the undo stack, so the set-up has to hold for the whole array and
    // not just for the records a game reaches first.
    EXPECT_EQ(pos.undo_stack[UNDO_CAPACITY - 1].ep_square, NO_SQUARE);
}

// The FEN route and the direct set-up give the very same position.
TEST(Position, StartFenEqualsStartPosition) {
    // The two routes need separate slots. In a shared one the parse would overwrite the direct
    // set-up, and the position would be compared with itself.
    Position& direct = scratch(0);
    set_start_position(direct);
    Position& fen = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1);
    for (int c = 0; c < 2; ++c) {
        for (int t = 0; t < 7; ++t) EXPECT_EQ(direct.pieces[c][t], fen.pieces[c][t]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(direct.castle_squares[c][i], fen.castle_squares[c][i]);
        EXPECT_EQ(direct.king_square[c], fen.king_square[c]);
        EXPECT_EQ(direct.material[c], fen.material[c]);
        EXPECT_EQ(direct.posq[c], fen.posq[c]);
    }
    for (int s = 0; s < 64; ++s) EXPECT_EQ(direct.board[s], fen.board[s]);
    EXPECT_EQ(direct.occupied, fen.occupied);
    EXPECT_EQ(direct.hash_key, fen.hash_key);
    EXPECT_EQ(direct.pawn_key, fen.pawn_key);
    EXPECT_EQ(direct.in_check, fen.in_check);
    EXPECT_EQ(direct.side, fen.side);
    EXPECT_EQ(direct.ep_square, fen.ep_square);
    EXPECT_EQ(direct.castling_info, fen.castling_info);
    EXPECT_EQ(direct.halfmove_count, fen.halfmove_count);
    EXPECT_EQ(direct.undo_count, fen.undo_count);
    EXPECT_EQ(direct.movenumber, fen.movenumber);
}

TEST(PieceSquareTables, OrientationAndMirror) {
    EXPECT_EQ(PST[WHITE][PAWN][D5], 19);   // white pawns are rewarded for advancing centrally
    EXPECT_EQ(PST[WHITE][PAWN][A7], 9);
    EXPECT_EQ(PST[WHITE][PAWN][H2], 8);
    EXPECT_EQ(PST[WHITE][QUEEN][C4], 9);
    EXPECT_EQ(PST[WHITE][QUEEN][C5], 10);
    EXPECT_EQ(PST[WHITE][QUEEN][A1], 5);
    EXPECT_EQ(PST[WHITE][QUEEN][A8], 11);
    EXPECT_EQ(PST[BLACK][PAWN][D4], 19);
    EXPECT_EQ(PST[BLACK][QUEEN][A8], 5);
    // Xor with 56 flips the rank bits and keeps the file, so white's 19 on D5 is black's 19 on D4,
    // and white's 5 for a queen on A1 is black's on A8.
    for (int t = 0; t <= KING; ++t)
        for (int s = 0; s < 64; ++s) EXPECT_EQ(PST[BLACK][t][s], PST[WHITE][t][s ^ 56]) << t << " " << s;
}

TEST(HashKey, SideToMoveDiffersBySideKey) {
    Position& w = from_fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0);
    Position& b = from_fen("4k3/8/8/8/8/8/8/4K2R b K - 0 1", 1);
    // Both keys are xor sums, so pieces and castling rights cancel and only the side key remains.
    // The pawn key ignores the side to move, hence the plain equality below it.
    EXPECT_EQ(w.hash_key ^ b.hash_key, side_key);
    EXPECT_EQ(w.pawn_key, b.pawn_key);
}

// The one ep key enters both keys, whatever the square.
TEST(HashKey, EnPassantKeyInBothKeys) {
    // Each pair differs only in the ep field, and a pawn stands ready to capture, since the parser
    // drops a square nobody can use. One case has Black to move and the other White, on different
    // files, yet both must differ by the same key.
    struct Case {
        const char* with_ep;
        const char* without;
    } cases[] = {
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "4k3/8/8/pP6/8/8/8/4K3 w - - 0 1"},
    };
    for (const Case& c : cases) {
        Position& a = from_fen(c.with_ep, 0);
        Position& b = from_fen(c.without, 1);
        EXPECT_NE(a.ep_square, NO_SQUARE) << c.with_ep;
        EXPECT_EQ(a.hash_key ^ b.hash_key, ep_key) << c.with_ep;
        EXPECT_EQ(a.pawn_key ^ b.pawn_key, ep_key) << c.with_ep;
    }
}

TEST(HashKey, CastlingKeyAlwaysPresent) {
    Position& pos = from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    uint64_t pieces_only = piece_key(WHITE, KING, E1) ^ piece_key(BLACK, KING, E8);
    // Having no rights is itself an index into castle_keys, so entry 0 is mixed in even here. A
    // key built up from the pieces alone would not match.
    EXPECT_EQ(pos.hash_key, pieces_only ^ castle_keys[0]);
    // With no pawns and no ep square the pawn key is zero: neither the kings nor the castling
    // entry goes into it.
    EXPECT_EQ(pos.pawn_key, 0u);
    // This reuses slot 0, so pos now names the new position too. The checks on pos have to come
    // before this line.
    Position& rights = from_fen("r3k3/8/8/8/8/8/8/4K2R b Kq - 0 1");
    uint64_t rights_pieces = piece_key(WHITE, KING, E1) ^ piece_key(BLACK, KING, E8) ^ piece_key(WHITE, ROOK, H1) ^
                             piece_key(BLACK, ROOK, A8);
    EXPECT_EQ(rights.hash_key, rights_pieces ^ castle_keys[WHITE_OO | BLACK_OOO] ^ side_key);
}

TEST(Position, SumsFromScratch) {
    // Nothing has been captured, so both sides still total 4040, although White has castled and
    // pieces have moved.
    Position& pos = from_fen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 5");
    EXPECT_EQ(pos.material[WHITE], 4040);
    EXPECT_EQ(pos.material[BLACK], 4040);
    Position& light = from_fen("4k3/8/8/8/8/8/1P6/QR2K3 w - - 0 1");
    EXPECT_EQ(light.material[WHITE], 100 + 950 + 520);
    EXPECT_EQ(light.material[BLACK], 0);
    // Unlike material, the square sum includes the king, so Black's bare king scores here while
    // its material is 0.
    EXPECT_EQ(light.posq[WHITE], PST[WHITE][PAWN][B2] + PST[WHITE][QUEEN][A1] + PST[WHITE][ROOK][B1] +
                                     PST[WHITE][KING][E1]);
    EXPECT_EQ(light.posq[BLACK], PST[BLACK][KING][E8]);
}

TEST(Position, RightsNotHeldLoseTheirRookSquare) {
    // All four rooks stand on their corners, but only White's queen-side right is given. The other
    // rook squares are cleared, while the king squares stay filled even for Black, who has no
    // rights at all.
    Position& pos = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1");
    EXPECT_EQ(pos.castling_info, WHITE_OOO);
    EXPECT_EQ(pos.castle_squares[WHITE][0], NO_SQUARE);
    EXPECT_EQ(pos.castle_squares[WHITE][1], A1);
    EXPECT_EQ(pos.castle_squares[WHITE][2], E1);
    EXPECT_EQ(pos.castle_squares[BLACK][0], NO_SQUARE);
    EXPECT_EQ(pos.castle_squares[BLACK][1], NO_SQUARE);
    EXPECT_EQ(pos.castle_squares[BLACK][2], E8);
}

TEST(Position, InCheckOfTheSideToMove) {
    // The flag concerns only the side to move: a rook along the open first rank, then a pawn on d7
    // attacking e8. In the last case the knight on d1 blocks the same rook.
    EXPECT_TRUE(from_fen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1").in_check);
    EXPECT_TRUE(from_fen("4k3/3P4/8/8/8/8/8/4K3 b - - 0 1").in_check);
    EXPECT_FALSE(from_fen("4k3/8/8/8/8/8/8/r2NK3 w - - 0 1").in_check);
}

TEST(Position, CompactHistoryKeepsTheNewestRecords) {
    Position& pos = scratch();
    set_start_position(pos);
    // The numbers 100 to 109 are only markers and are not played on the board. Keeping three of
    // the ten must move 107, 108 and 109 to the front, oldest first.
    for (int i = 0; i < 10; ++i) pos.undo_stack[i].move = Move(100 + i);
    pos.undo_count = 10;
    compact_history(pos, 3);
    EXPECT_EQ(pos.undo_count, 3);
    EXPECT_EQ(pos.undo_stack[0].move, 107u);
    EXPECT_EQ(pos.undo_stack[2].move, 109u);
    compact_history(pos, 5);  // fewer records than asked to keep: nothing changes
    EXPECT_EQ(pos.undo_count, 3);
    EXPECT_EQ(pos.undo_stack[0].move, 107u);
    compact_history(pos, 0);
    EXPECT_EQ(pos.undo_count, 0);
}
