// Move text: coordinates out with castling in the chosen notation, and every
// accepted input form read back into the generator's move word.
#include "moves/move_text.h"

#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "moves/movegen.h"

namespace {

// The square the king castles to: the g- or the c-file of its rank.
int castling_destination(int king, bool king_side) { return make_square(king_side ? 6 : 2, rank_of(king)); }

// Castling words in the style of the FEN_Version option. The standard styles
// name the king's real square and its destination (b1g1 for a king on b1);
// where the king stays, or steps to a neighbouring file, that text would
// read as a plain king move (or none), so king-takes-rook is written there.
void castling_to_text(char* out, Move m, const Position& pos, int fen_version) {
    int color = (m == WHITE_OO || m == WHITE_OOO) ? WHITE : BLACK;
    bool king_side = m == WHITE_OO || m == BLACK_OO;
    if (fen_version == FEN_ARENA) {
        std::strcpy(out, king_side ? "O-O" : "O-O-O");
        return;
    }
    const int from = pos.castle_squares[color][KING_START];
    const int rook = pos.castle_squares[color][king_side ? KING_SIDE : QUEEN_SIDE];
    int to = rook;
    if (fen_version != FEN_CHESS960) {
        const int destination = castling_destination(from, king_side);
        const int files = file_of(destination) - file_of(from);
        if (files > 1 || files < -1) to = destination;
    }
    square_name(from, out);
    square_name(to, out + std::strlen(out));
}

// The square named by two characters, or NO_SQUARE when they name none.
int square_from_text(const char* t) {
    if (t[0] < 'a' || t[0] > 'h' || t[1] < '1' || t[1] > '8') return NO_SQUARE;
    return make_square(t[0] - 'a', t[1] - '1');
}

// The promotion piece of a letter, in either case ("a7a8Q" is common input).
int promotion_of_letter(char ch) {
    switch (ch) {
        case 'n': case 'N': return KNIGHT;
        case 'b': case 'B': return BISHOP;
        case 'r': case 'R': return ROOK;
        case 'q': case 'Q': return QUEEN;
        default: return NONE;
    }
}

// The castling move a king move from..to of colour us stands for, or 0:
// king-takes-rook, or the king's start to its destination where that is
// no plain king move (the king stays, or crosses more than one file), or
// the standard text e1g1 / e1c1 from the standard start.
Move castling_of_king_move(const Position& pos, int us, int from, int to) {
    const int8_t* sq = pos.castle_squares[us];
    const Move sides[2] = {Move(us == WHITE ? WHITE_OO : BLACK_OO), Move(us == WHITE ? WHITE_OOO : BLACK_OOO)};
    for (int side = KING_SIDE; side <= QUEEN_SIDE; ++side) {
        const Move castle = sides[side];
        if (!(pos.castling_info & castle) || from != sq[KING_START]) continue;
        if (to == sq[side]) return castle;
        const int files = file_of(to) - file_of(from);
        if (to == castling_destination(from, side == KING_SIDE) && (from == to || files > 1 || files < -1))
            return castle;
    }
    int home = us == WHITE ? E1 : E8;
    if (from == home && to == home + 2) return sides[KING_SIDE];
    if (from == home && to == home - 2) return sides[QUEEN_SIDE];
    return 0;
}

}  // namespace

void move_to_text(char* out, Move m, const Position& pos, int fen_version) {
    if (is_castling(m)) {
        castling_to_text(out, m, pos, fen_version);
        return;
    }
    square_name(from_square(m), out);
    square_name(to_square(m), out + 2);
    int promo = promotion_piece(m);
    out[4] = promo ? " pnbrqk"[promo] : 0;
    out[5] = 0;
}

void print_move(FILE* stream, Move m, const Position& pos, int fen_version) {
    char text[8];
    move_to_text(text, m, pos, fen_version);
    std::fputs(text, stream);
}

Move parse_move(const char* text, const Position& pos) {
    int us = pos.side, them = other(us);
    size_t n = std::strlen(text);
    if (n < 3) return MOVE_INVALID;
    if (n == 3) {
        if (!std::strcmp(text, "O-O") || !std::strcmp(text, "0-0")) return us == WHITE ? WHITE_OO : BLACK_OO;
        return MOVE_INVALID;
    }
    if (n == 5 && (!std::strcmp(text, "O-O-O") || !std::strcmp(text, "0-0-0")))
        return us == WHITE ? WHITE_OOO : BLACK_OOO;

    int from = square_from_text(text), to = square_from_text(text + 2);
    if (from == NO_SQUARE || to == NO_SQUARE) return MOVE_INVALID;
    if (!has_square(pos.pieces[us][0], from)) return MOVE_INVALID;
    int moving = pos.board[from];
    if (moving == KING)
        if (Move castle = castling_of_king_move(pos, us, from, to)) return castle;
    if (has_square(pos.pieces[us][0], to)) return MOVE_INVALID;
    int captured = has_square(pos.pieces[them][0], to) ? int(pos.board[to]) : 0;
    int promotion = NONE;
    if (n >= 5) {
        promotion = promotion_of_letter(text[4]);
        if (!promotion) return MOVE_INVALID;
    }
    Move m = make_move_word(from, to, moving, captured, promotion);
    // Only a forward double step can pass a square; a backward "double step"
    // is no move at all, and its passed square could lie off the board.
    if (moving == PAWN && to - from == 2 * pawn_push(us)) {
        int passed = to - pawn_push(us);
        if (ep_capture_available(pos, passed, us)) m |= EP_AVAILABLE;
    }
    return m;
}

Move parse_legal_move(const char* text, Position& pos) {
    Move m = parse_move(text, pos);
    if (m == MOVE_INVALID) return MOVE_INVALID;
    return is_legal_move(pos, m) ? m : MOVE_INVALID;
}
