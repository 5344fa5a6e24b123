// FEN reading in all castling notations, en-passant validation, rejected
// texts, and writing back.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"

namespace {

Position& scratch() {
    static Position pos;
    return pos;
}

Position& read(const char* fen, int& version) {
    Position& pos = scratch();
    EXPECT_TRUE(parse_fen(pos, fen, version)) << fen;
    return pos;
}

Position& read(const char* fen) {
    static int version;
    version = 0;
    return read(fen, version);
}

std::string written(const Position& pos) {
    char buf[FEN_BUFFER_SIZE];
    write_fen(pos, buf);
    return buf;
}

}  // namespace

TEST(Fen, RoundTrips) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "4k3/8/8/8/8/8/8/4K2R b K - 12 105",
        "r1k1r3/8/8/8/8/8/8/R1K1R3 w Qq - 3 40",
    };
    for (const char* fen : fens) EXPECT_EQ(written(read(fen)), fen);
}

TEST(Fen, WritesTheStartPosition) {
    Position& pos = scratch();
    set_start_position(pos);
    EXPECT_EQ(written(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(Fen, Counters) {
    struct Case {
        const char* fen;
        int halfmove, movenumber;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 105", 12, 105},
        {"4k3/8/8/8/8/8/8/4K3 w - - x y", 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7abc 33z", 7, 33},
        {"4k3/8/8/8/8/8/8/4K3 w - - 2147483647 3", 999999999, 3},
        // Without the counters: no reversible moves yet, move 1.
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3\tb\t-\t-", 0, 1},
    };
    for (const Case& c : cases) {
        Position& pos = read(c.fen);
        EXPECT_EQ(pos.halfmove_count, c.halfmove) << c.fen;
        EXPECT_EQ(pos.movenumber, c.movenumber) << c.fen;
    }
    EXPECT_EQ(written(read("4k3/8/8/8/8/8/8/4K3 b - - 12 105")), "4k3/8/8/8/8/8/8/4K3 b - - 12 105");
}

TEST(Fen, SideField) {
    EXPECT_EQ(read("4k3/8/8/8/8/8/8/4K3 w - - 0 1").side, WHITE);
    EXPECT_EQ(read("4k3/8/8/8/8/8/8/4K3 b - - 0 1").side, BLACK);
    EXPECT_EQ(read("4k3/8/8/8/8/8/8/4K3 x - - 0 1").side, BLACK);
}

// The square is kept only for a capture that is really there and legal.
TEST(Fen, EnPassantSquare) {
    struct Case {
        const char* fen;
        int ep;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NO_SQUARE},  // nobody can take
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", E3},
        {"8/8/8/8/R2pP2k/8/8/4K3 b - e3 0 1", NO_SQUARE},    // the capture would open the rank to the rook
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", E6},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e6 0 1", NO_SQUARE},    // wrong rank for the side to move
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1", NO_SQUARE},     // no pawn made the double step
        {"4k3/8/8/8/3pP3/8/4N3/4K3 b - e3 0 1", NO_SQUARE},  // its origin square is occupied
        {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1", NO_SQUARE},  // the target square is occupied
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e 0 1", NO_SQUARE},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - i3 0 1", NO_SQUARE},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e9 0 1", NO_SQUARE},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.fen).ep_square, c.ep) << c.fen;
}

// File letters name the rooks and switch the notation to Chess960; the
// standard letters on the same placement give the same rights.
TEST(Fen, CastlingNotations) {
    int version = 1;
    Position& letters = read("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", version);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(letters.castling_info, 15);
    const int8_t expected[2][3] = {{H1, A1, E1}, {H8, A8, E8}};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(letters.castle_squares[c][i], expected[c][i]);
    uint64_t key = letters.hash_key;

    version = 1;
    Position& standard = read("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", version);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(standard.castling_info, 15);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(standard.castle_squares[c][i], expected[c][i]);
    EXPECT_EQ(standard.hash_key, key);
}

TEST(Fen, CastlingRookSquares) {
    struct Case {
        const char* fen;
        int rights;
        int white_oo, white_ooo, black_oo, black_ooo;
    } cases[] = {
        // Chess960 placement: the standard letters take the outermost rooks.
        {"1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/1R1K2R1 w KQkq - 0 1", 15, G1, B1, G8, B8},
        // A file letter picks an inner rook.
        {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", WHITE_OOO, NO_SQUARE, B1, NO_SQUARE, NO_SQUARE},
        // Rights without a playable rook are dropped.
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE},
        {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", WHITE_OOO, NO_SQUARE, A1, NO_SQUARE, NO_SQUARE},
        {"4k3/8/8/8/8/8/8/R3K2N w HA - 0 1", WHITE_OOO, NO_SQUARE, A1, NO_SQUARE, NO_SQUARE},
        {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", 0, NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", WHITE_OO | BLACK_OOO, H1, NO_SQUARE, NO_SQUARE, A8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w E - 0 1", 0, NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE},
    };
    for (const Case& c : cases) {
        Position& pos = read(c.fen);
        EXPECT_EQ(pos.castling_info, c.rights) << c.fen;
        EXPECT_EQ(pos.castle_squares[WHITE][0], c.white_oo) << c.fen;
        EXPECT_EQ(pos.castle_squares[WHITE][1], c.white_ooo) << c.fen;
        EXPECT_EQ(pos.castle_squares[BLACK][0], c.black_oo) << c.fen;
        EXPECT_EQ(pos.castle_squares[BLACK][1], c.black_ooo) << c.fen;
    }
}

// A rejected text leaves the caller's position and notation untouched.
TEST(Fen, RejectedTextsLeaveThePositionUnchanged) {
    const char* rejected[] = {
        "",
        "4k3/8/8/8/8/8/8/4K3 w - - 0",
        "4k3/8/8/8/8/8/8/4K3",
        "4k3/8/8/8/8/8/8/4K3 w -",
        "4k3/8/8/8 w - -",
        "4k3/8/8/8/8/8/8/4K3R w - - 0 1",   // nine squares in a rank
        "4k4/8/8/8/8/8/8/4K3 w - - 0 1",    // nine squares by digits
        "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",  // nine ranks
        "4k3/8/8/8/8/8/8/8 w - - 0 1",      // no white king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",   // two white kings
        "4k3/8/8/8/8/8/8/4K2p w - - 0 1",   // pawn on the first rank
        "3Pk3/8/8/8/8/8/8/4K3 b - - 0 1",   // pawn on the eighth rank
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",  // the side not to move is in check
        "r3k2r/8/8/8/8/8/8/R3K2r b HAha - 0 1",
    };
    Position& pos = scratch();
    set_start_position(pos);
    pos.movenumber = 7;
    std::string before = written(pos);
    uint64_t key = pos.hash_key;
    for (const char* fen : rejected) {
        int version = 0;
        EXPECT_FALSE(parse_fen(pos, fen, version)) << fen;
        EXPECT_EQ(version, 0) << fen;
        EXPECT_EQ(written(pos), before) << fen;
        EXPECT_EQ(pos.hash_key, key) << fen;
    }
}

TEST(Fen, ParseResetsTheUndoStack) {
    Position& pos = scratch();
    set_start_position(pos);
    pos.undo_count = 5;
    pos.undo_stack[0].move = 1234;
    read("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(pos.undo_count, 0);
    EXPECT_EQ(pos.undo_stack[0].move, 0u);
}
