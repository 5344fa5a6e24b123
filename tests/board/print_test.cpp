// The "printposition" dump, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/print.h"

namespace {

// The stream must be closed before data and size are read, because only a flush or close brings
// them up to date. The buffer belongs to the caller, so it is freed once the text has been copied.
std::string printed(const Position& pos) {
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    print_board(stream, pos);
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
}

Position& scratch() {
    static Position pos;
    return pos;
}

// The side-panel line of a rank, as printed.
std::string row(const std::string& dump, int rank) {
    // The bar after the digit ties the match to a board row. If the row were absent, find would
    // return npos and substr would throw, ending the test with an error instead of comparing wrong
    // text.
    std::string start = "#   " + std::to_string(rank) + " |";
    size_t at = dump.find(start);
    return dump.substr(at, dump.find('\n', at) - at);
}

}  // namespace

TEST(PrintBoard, StartPosition) {
    Position& pos = scratch();
    set_start_position(pos);
    // Black pieces are in square brackets and white ones in angle brackets, while colons fill the
    // empty dark squares. Each castling entry joins the king's square to the rook's and ends in a
    // space, so that row has a trailing blank.
    EXPECT_EQ(printed(pos),
              "\n"
              "#   FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
              "#\n"
              "#     *------------------------*\n"
              "#   8 |[r][n][b][q][k][b][n][r]|  Move #1 (white)\n"
              "#   7 |[p][p][p][p][p][p][p][p]|\n"
              "#   6 |   :::   :::   :::   :::|  En passant: -\n"
              "#   5 |:::   :::   :::   :::   |  Castling  : e1h1 e1a1 e8h8 e8a8 \n"
              "#   4 |   :::   :::   :::   :::|  HM Clock  : 0\n"
              "#   3 |:::   :::   :::   :::   |  Kings     : e1 e8\n"
              "#   2 |<P><P><P><P><P><P><P><P>|  Material  : 4040 : 4040\n"
              "#   1 |<R><N><B><Q><K><B><N><R>|  PoSq      : 120 : 120\n"
              "#     *------------------------*\n"
              "#       a  b  c  d  e  f  g  h \n"
              "\n");
}

TEST(PrintBoard, PanelTexts) {
    // Without rights the castling text is empty after its colon. With Chess960 rooks on b and g
    // the entry still names the rook's square, c1g1, king side first although the FEN lists B
    // before G.
    struct Case {
        const char* fen;
        int rank;
        const char* line;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 b - - 9 30", 5, "#   5 |:::   :::   :::   :::   |  Castling  : "},
        {"4k3/8/8/8/8/8/8/4K3 b - - 9 30", 8, "#   8 |   :::   :::[k]:::   :::|  Move #30 (black)"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 9 30", 4, "#   4 |   :::   :::   :::   :::|  HM Clock  : 9"},
        {"nrkbbqrn/8/8/8/8/8/8/NRKBBQRN w BGbg - 0 1", 5,
         "#   5 |:::   :::   :::   :::   |  Castling  : c1g1 c1b1 c8g8 c8b8 "},
        {"4k3/8/8/3Pp3/8/8/8/1K6 w - e6 0 1", 6, "#   6 |   :::   :::   :::   :::|  En passant: e6"},
        {"4k3/8/8/3Pp3/8/8/8/1K6 w - e6 0 1", 3, "#   3 |:::   :::   :::   :::   |  Kings     : b1 e8"},
    };
    for (const Case& c : cases) {
        int version = 0;
        // A fatal check is needed here: after a rejected text the shared position would still hold
        // the previous case, and its row would be compared instead.
        ASSERT_TRUE(parse_fen(scratch(), c.fen, version)) << c.fen;
        EXPECT_EQ(row(printed(scratch()), c.rank), c.line) << c.fen;
    }
}
