// The "printposition" dump: FEN, a diagram with three-character cells and a
// side panel of the position's state; every line is a "#" comment.
#include "board/print.h"

#include "board/fen.h"

namespace {

// Prints a position as text for a person to read. print_board writes the FEN, then walks the ranks
// from 8 down to 1, taking each square's text from cell_of and letting print_panel finish the line
// with the item that belongs to that rank. CELLS is indexed by piece type for White and by 7 plus
// the type for Black, which leaves entries 0 and 7 for empty light and dark squares. Nothing here
// changes the position.
const char* const CELLS[14] = {"   ", "<P>", "<N>", "<B>", "<R>", "<Q>", "<K>",
                               ":::", "[p]", "[n]", "[b]", "[r]", "[q]", "[k]"};

// The cell of a square: the piece found by testing the types in order,
// white before black, else the empty cell of the square's colour.
const char* cell_of(const Position& pos, int s) {
    for (int t = PAWN; t <= KING; ++t) {
        if (has_square(pos.pieces[WHITE][t], s)) return CELLS[t];
        if (has_square(pos.pieces[BLACK][t], s)) return CELLS[7 + t];
    }
    return has_square(LIGHT_SQUARES, s) ? CELLS[0] : CELLS[7];
}

// Rank is 0 to 7, as in the board loop, so case 7 lands on the top line. Rank 6 has no item and
// gets an empty panel.
void print_panel(FILE* out, const Position& pos, int rank) {
    char a[3], b[3];
    switch (rank) {
        case 7:
            std::fprintf(out, "  Move #%d", pos.movenumber);
            std::fprintf(out, " (%s)", pos.side == WHITE ? "white" : "black");
            break;
        case 5:
            square_name(pos.ep_square, a);
            std::fprintf(out, "  En passant: %s", a);
            break;
        case 4: {
            std::fprintf(out, "  Castling  : ");
            for (int c = WHITE; c <= BLACK; ++c)
                for (int side = KING_SIDE; side <= QUEEN_SIDE; ++side) {
                    // A rook square is read only while its right is held, because finish_position
                    // resets the others to NO_SQUARE. The start position gives "e1h1 e1a1 e8h8
                    // e8a8", a form that also names the rook when it starts on another file.
                    if (!(pos.castling_info & CASTLING_RIGHT[c][side])) continue;
                    square_name(pos.castle_squares[c][KING_START], a);
                    square_name(pos.castle_squares[c][side], b);
                    std::fprintf(out, "%s%s ", a, b);
                }
            break;
        }
        case 3:
            std::fprintf(out, "  HM Clock  : %d", pos.halfmove_count);
            break;
        case 2:
            square_name(pos.king_square[WHITE], a);
            square_name(pos.king_square[BLACK], b);
            std::fprintf(out, "  Kings     : %s %s", a, b);
            break;
        case 1:
            // These are the stored sums, not fresh ones, so the dump shows what the position
            // currently carries.
            std::fprintf(out, "  Material  : %d : %d", pos.material[WHITE], pos.material[BLACK]);
            break;
        case 0:
            std::fprintf(out, "  PoSq      : %d : %d", pos.posq[WHITE], pos.posq[BLACK]);
            break;
        default:
            break;
    }
}

}  // namespace

void print_board(FILE* out, const Position& pos) {
    char fen[FEN_BUFFER_SIZE];
    write_fen(pos, fen);
    std::fprintf(out, "\n");
    std::fprintf(out, "#   FEN: %s\n#\n", fen);
    // The frame has 24 dashes, for eight cells of three characters, so a change in cell width must
    // be matched here and in the file letters.
    std::fprintf(out, "#     *------------------------*\n");
    for (int rank = 7; rank >= 0; --rank) {
        std::fprintf(out, "#   %d |", rank + 1);
        for (int file = 0; file < 8; ++file) std::fputs(cell_of(pos, make_square(file, rank)), out);
        std::fprintf(out, "|");
        print_panel(out, pos, rank);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "#     *------------------------*\n");
    std::fprintf(out, "#       a  b  c  d  e  f  g  h \n\n");
}
