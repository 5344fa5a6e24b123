// Move text in and out: coordinates, promotions, every castling form.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "moves/move.h"
#include "moves/move_text.h"

namespace {

// The castling cases use it although pieces stand between king and rooks: neither parse_move nor
// move_to_text asks whether castling is playable.
constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A fresh position set up from the FEN.
Position at(const char* fen) {
    Position pos{};
    int version = 0;
    // EXPECT does not stop the test, so after a rejected FEN the failure is recorded and the
    // caller still gets a position. The version that parse_fen reports is dropped, as each test
    // names its own notation.
    EXPECT_TRUE(parse_fen(pos, fen, version)) << fen;
    return pos;
}

// Returning a string copies the text out of the local buffer and lets the tests compare
// characters, not pointers. Eight bytes hold the longest texts used here, five characters and the
// terminator.
std::string text_of(Move m, const Position& pos, int fen_version) {
    char buf[8];
    move_to_text(buf, m, pos, fen_version);
    return buf;
}

}  // namespace

// parse_move turns text into a move word without testing legality; O-O passes in the starting
// position. Castling can be written in letters, as king takes own rook, or as the king's start and
// destination. The coordinate forms overlap with plain king moves, which is why several cases
// differ only in the castling right or in how far the king travels: d8g8 castles, while d8c8 is a
// step even with the right.
TEST(ParseMove, Cases) {
    // The square e8 is empty, so the expected words carry no captured piece and differ only in the
    // promotion piece.
    const char* promo = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
    // There are neither rooks nor rights here, so only the shape of the king's move can make it
    // castling.
    const char* bare_kings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    struct Case {
        const char* fen;
        const char* text;
        // The whole word is compared, not just the squares. The fourth argument of make_move_word
        // is the captured piece and the fifth the promotion. En passant has 0 for the capture
        // because its destination is empty, and a double step carries EP_AVAILABLE only when an
        // enemy pawn can take: e2e4 lacks it from the start but has it with a black pawn on d4.
        Move expected;
    } cases[] = {
        {START, "e2e4", make_move_word(E2, E4, PAWN, 0, 0)},
        {START, "g1f3", make_move_word(G1, F3, KNIGHT, 0, 0)},
        {START, "e3e4", MOVE_INVALID},  // nothing on the from square
        {START, "e7e5", MOVE_INVALID},  // not our piece
        {START, "a1a2", MOVE_INVALID},  // onto our own piece
        {START, "O-O", WHITE_OO},
        {START, "0-0", WHITE_OO},
        {START, "O-O-O", WHITE_OOO},
        {START, "0-0-0", WHITE_OOO},
        {START, "o-o", MOVE_INVALID},
        {START, "O-0", MOVE_INVALID},
        {START, "", MOVE_INVALID},
        {START, "e2", MOVE_INVALID},
        {START, "i2i4", MOVE_INVALID},
        {START, "e2e9", MOVE_INVALID},
        {START, "E2E4", MOVE_INVALID},
        {START, "e0e4", MOVE_INVALID},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "O-O", BLACK_OO},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "0-0-0", BLACK_OOO},
        {promo, "e7e8q", make_move_word(E7, E8, PAWN, 0, QUEEN)},
        {promo, "e7e8n", make_move_word(E7, E8, PAWN, 0, KNIGHT)},
        {promo, "e7e8r", make_move_word(E7, E8, PAWN, 0, ROOK)},
        {promo, "e7e8b", make_move_word(E7, E8, PAWN, 0, BISHOP)},
        // Interfaces and people write the promotion piece in capitals too.
        {promo, "e7e8Q", make_move_word(E7, E8, PAWN, 0, QUEEN)},
        {promo, "e7e8N", make_move_word(E7, E8, PAWN, 0, KNIGHT)},
        {promo, "e7e8R", make_move_word(E7, E8, PAWN, 0, ROOK)},
        {promo, "e7e8B", make_move_word(E7, E8, PAWN, 0, BISHOP)},
        {promo, "e7e8k", MOVE_INVALID},
        {promo, "e7e8K", MOVE_INVALID},
        {promo, "e7e8P", MOVE_INVALID},
        {promo, "e7e8qx", make_move_word(E7, E8, PAWN, 0, QUEEN)},  // characters after the fifth are ignored
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", WHITE_OOO},           // the king takes its own rook
        {"4k3/8/8/8/8/8/8/RK6 w - - 0 1", "b1a1", MOVE_INVALID},        // no right: onto our own rook
        {"1r1k2r1/8/8/8/8/8/8/1R1K2R1 w KQ - 0 1", "d1g1", WHITE_OO},
        {"1r1k2r1/8/8/8/8/8/8/1R1K2R1 b kq - 0 1", "d8b8", BLACK_OOO},
        {bare_kings, "e1g1", WHITE_OO},  // the two-square form needs no right
        {bare_kings, "e1c1", WHITE_OOO},
        {bare_kings, "e1f1", make_move_word(E1, F1, KING, 0, 0)},
        // The king's start to its destination, where no plain king move reads the same.
        {"r2k3r/8/8/8/8/8/8/4K3 b k - 0 1", "d8g8", BLACK_OO},
        {"r2k3r/8/8/8/8/8/8/4K3 b q - 0 1", "d8c8", make_move_word(D8, C8, KING, 0, 0)},  // one file: a king step
        {"r1k4r/8/8/8/8/8/8/4K3 b q - 0 1", "c8c8", BLACK_OOO},                          // the king stays
        {"r1k4r/8/8/8/8/8/8/4K3 b - - 0 1", "c8c8", MOVE_INVALID},
        {"rk6/8/8/8/8/8/8/RK5R w K - 0 1", "b1g1", WHITE_OO},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8g8", BLACK_OO},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8c8", BLACK_OOO},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", make_move_word(E4, D5, PAWN, PAWN, 0)},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", make_move_word(D5, E6, PAWN, 0, 0)},  // en passant
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", make_move_word(E2, E4, PAWN, 0, 0) | EP_AVAILABLE},
        {"4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1", "e7e5", make_move_word(E7, E5, PAWN, 0, 0) | EP_AVAILABLE},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e3", make_move_word(E2, E3, PAWN, 0, 0)},
    };
    // The position is built anew for each case, so no case depends on an earlier one.
    for (const Case& c : cases) EXPECT_EQ(parse_move(c.text, at(c.fen)), c.expected) << c.fen << " " << c.text;
}

TEST(MoveToText, CastlingInEveryNotationAndCoordinates) {
    // White's king is on c1 with rooks on b1 and g1. King side, the rook already stands on the
    // king's destination, so c1g1 reads the same in both coordinate styles. Queen side, the king
    // would stay on c1, and the text falls back to the rook's square, c1b1.
    const char* chess960 = "nrkbbqrn/8/8/8/8/8/8/NRKBBQRN w BGbg - 0 1";
    struct Case {
        const char* fen;
        Move move;
        // Selects the notation independently of how the FEN was written: black king-side castling
        // from the start is e8g8, e8h8 or O-O depending on this value.
        int fen_version;
        const char* text;
    } cases[] = {
        {START, BLACK_OO, FEN_STANDARD, "e8g8"},
        {START, BLACK_OO, FEN_XFEN, "e8g8"},
        {START, BLACK_OO, FEN_CHESS960, "e8h8"},
        {START, BLACK_OO, FEN_ARENA, "O-O"},
        {START, WHITE_OOO, FEN_STANDARD, "e1c1"},
        {START, WHITE_OOO, FEN_XFEN, "e1c1"},
        {START, WHITE_OOO, FEN_CHESS960, "e1a1"},
        {START, WHITE_OOO, FEN_ARENA, "O-O-O"},
        {chess960, WHITE_OOO, FEN_CHESS960, "c1b1"},
        {chess960, BLACK_OO, FEN_CHESS960, "c8g8"},  // the castling colour's squares, whoever is to move
        // The standard styles name the king's real square; where the king stays
        // or steps to the next file, king-takes-rook says it is castling.
        {chess960, WHITE_OO, FEN_STANDARD, "c1g1"},
        {chess960, WHITE_OOO, FEN_STANDARD, "c1b1"},
        {chess960, BLACK_OOO, FEN_XFEN, "c8b8"},
        {"rk6/8/8/8/8/8/8/RK5R w KQq - 0 1", WHITE_OO, FEN_STANDARD, "b1g1"},
        {"rk6/8/8/8/8/8/8/RK5R w KQq - 0 1", WHITE_OOO, FEN_STANDARD, "b1a1"},
        {"rk6/8/8/8/8/8/8/RK5R w KQq - 0 1", BLACK_OOO, FEN_STANDARD, "b8a8"},
        {"1r1k2r1/8/8/8/8/8/8/1R1K2R1 w KQ - 0 1", WHITE_OOO, FEN_STANDARD, "d1b1"},
        {"1r1k2r1/8/8/8/8/8/8/1R1K2R1 w KQ - 0 1", WHITE_OOO, FEN_CHESS960, "d1b1"},
        {START, make_move_word(E2, E4, PAWN, 0, 0) | EP_AVAILABLE, FEN_STANDARD, "e2e4"},
        {START, make_move_word(E7, E8, PAWN, 0, KNIGHT), FEN_STANDARD, "e7e8n"},
        {START, make_move_word(B2, A1, PAWN, ROOK, QUEEN), FEN_ARENA, "b2a1q"},
    };
    // Some moves could not be played in their position, such as e7e8n from the start. The text
    // comes from the word, and the position matters for where king and rooks stand.
    for (const Case& c : cases) {
        const Position pos = at(c.fen);
        EXPECT_EQ(text_of(c.move, pos, c.fen_version), c.text) << c.fen << " version " << c.fen_version;
    }
}

TEST(PrintMove, WritesTheTextToTheStream) {
    const Position pos = at(START);
    char* data = nullptr;
    size_t size = 0;
    // The stream writes into a heap buffer that it allocates and enlarges itself.
    FILE* stream = open_memstream(&data, &size);
    print_move(stream, make_move_word(G1, F3, KNIGHT, 0, 0), pos, FEN_STANDARD);
    print_move(stream, WHITE_OO, pos, FEN_ARENA);
    // Closing must come before the buffer is read: data and size are only brought up to date by a
    // flush or close.
    std::fclose(stream);
    // The two moves run together, which shows that print_move adds neither a space nor a newline.
    EXPECT_EQ(std::string(data, size), "g1f3O-O");
    // After the close the buffer belongs to the caller.
    std::free(data);
}

// Only the words the generator produces pass; the text round-trips for each.
TEST(ParseLegalMove, AcceptsGeneratedMovesOnly) {
    struct Case {
        const char* fen;
        const char* text;
        // False covers both unreadable text (xyz) and readable moves that the rules forbid, such
        // as castling through the pieces on f1 and g1.
        bool legal;
    } cases[] = {
        {START, "e2e4", true},
        {START, "e2e5", false},
        {START, "O-O", false},
        {START, "e1g1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", true},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", true},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1e2", true},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1f1", false},  // still on the checking rank
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d2", true},
        {"4k3/8/8/8/8/8/8/4Kr2 w - - 0 1", "e1f1", true},   // takes the checking rook
        {START, "xyz", false},
    };
    for (const Case& c : cases) {
        Position pos = at(c.fen);
        // Both kinds of refusal give MOVE_INVALID, so the test cannot and need not tell them
        // apart.
        Move m = parse_legal_move(c.text, pos);
        EXPECT_EQ(m != MOVE_INVALID, c.legal) << c.fen << " " << c.text;
        if (c.legal) {
            // The accepted word must equal the parsed one in full, including EP_AVAILABLE for e2e4
            // beside the d4 pawn. Refused texts are not compared, since parse_move may well accept
            // them: O-O from the start gives WHITE_OO there.
            EXPECT_EQ(m, parse_move(c.text, pos));
        }
    }
}
