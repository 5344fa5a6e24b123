// FEN reading and writing. The reader fills a private position and hands it
// over only when the text describes a playable one, so a bad FEN never
// leaves the engine with a half-built board.
#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "core/text.h"

namespace {

constexpr int FIELD_COUNT = 6;
// Placement, side, castling and en passant: interfaces often leave out the
// two move counters.
constexpr int REQUIRED_FIELDS = 4;

struct Field {
    const char* text;
    int length;
};

// Splits text at blanks into the FEN fields; the number of fields found, at
// most six (anything after the sixth is not read).
int split_fields(const char* text, Field* fields) {
    const char* p = text;
    int count = 0;
    while (count < FIELD_COUNT) {
        while (is_blank(*p)) ++p;
        if (!*p) break;
        fields[count].text = p;
        while (*p && !is_blank(*p)) ++p;
        fields[count].length = int(p - fields[count].text);
        ++count;
    }
    return count;
}

void put_piece(Position& pos, int color, int type, int s) {
    pos.board[s] = uint8_t(type);
    pos.pieces[color][type] |= square_bb(s);
    pos.pieces[color][0] |= square_bb(s);
}

// Piece type named by a FEN letter (either case), NONE for any other character.
int type_of_letter(char ch) {
    for (int t = PAWN; t <= KING; ++t)
        if (ch == PIECE_LETTERS[t] || ch == PIECE_LETTERS[7 + t]) return t;
    return NONE;
}

// Placement field: false when the cursor would leave the board or when the
// pieces break the rules of chess (king count, pawns on the back ranks).
bool read_placement(Position& pos, Field f) {
    int rank = 7, cursor = 56;
    int kings[2] = {0, 0};
    for (int i = 0; i < f.length; ++i) {
        char ch = f.text[i];
        int rank_end = 8 * rank + 8;
        if (ch == '/') {
            if (--rank < 0) return false;
            cursor = 8 * rank;
        } else if (ch >= '1' && ch <= '8') {
            cursor += ch - '0';
            if (cursor > rank_end) return false;
        } else if (int type = type_of_letter(ch)) {
            if (cursor >= rank_end) return false;
            int color = (ch >= 'a' && ch <= 'z') ? BLACK : WHITE;
            int s = cursor++;
            if (type == PAWN && (rank == 0 || rank == 7)) return false;
            put_piece(pos, color, type, s);
            if (type == KING) {
                ++kings[color];
                pos.king_square[color] = int8_t(s);
                pos.castle_squares[color][KING_START] = int8_t(s);
            }
            if (type == ROOK && rank == (color == WHITE ? 0 : 7)) {
                int8_t* sq = pos.castle_squares[color];
                if (sq[KING_SIDE] == NO_SQUARE || s > sq[KING_SIDE]) sq[KING_SIDE] = int8_t(s);
                if (sq[QUEEN_SIDE] == NO_SQUARE || s < sq[QUEEN_SIDE]) sq[QUEEN_SIDE] = int8_t(s);
            }
        }
    }
    return kings[WHITE] == 1 && kings[BLACK] == 1;
}

// Castling field in every notation at once; file letters name the rook and
// mark the text as Chess960.
void read_castling(Position& pos, Field f, bool& chess960_letters) {
    pos.castling_info = 0;
    for (int i = 0; i < f.length; ++i) {
        char ch = f.text[i];
        if (ch == 'K') pos.castling_info |= WHITE_OO;
        else if (ch == 'Q') pos.castling_info |= WHITE_OOO;
        else if (ch == 'k') pos.castling_info |= BLACK_OO;
        else if (ch == 'q') pos.castling_info |= BLACK_OOO;
        else if ((ch >= 'A' && ch <= 'H') || (ch >= 'a' && ch <= 'h')) {
            chess960_letters = true;
            int color = ch >= 'a' ? BLACK : WHITE;
            int s = color == WHITE ? ch - 'A' : 56 + (ch - 'a');
            int king = pos.castle_squares[color][KING_START];
            int8_t* sq = pos.castle_squares[color];
            if (s > king) {
                pos.castling_info |= color == WHITE ? WHITE_OO : BLACK_OO;
                sq[KING_SIDE] = int8_t(s);
            } else if (s < king) {
                pos.castling_info |= color == WHITE ? WHITE_OOO : BLACK_OOO;
                sq[QUEEN_SIDE] = int8_t(s);
            }
        }
    }
}

// Keeps only rights that can really be played: the king on its back rank,
// the king-side rook beyond it towards h, the queen-side one towards a.
void drop_unplayable_rights(Position& pos) {
    for (int c = 0; c < 2; ++c) {
        int king = pos.castle_squares[c][KING_START];
        bool king_home = king != NO_SQUARE && rank_of(king) == (c == WHITE ? 0 : 7);
        for (int side = KING_SIDE; side <= QUEEN_SIDE; ++side) {
            int rook = pos.castle_squares[c][side];
            bool ok = king_home && rook != NO_SQUARE && has_square(pos.pieces[c][ROOK], rook) &&
                      rank_of(rook) == rank_of(king) && (side == KING_SIDE ? rook > king : rook < king);
            if (!ok) pos.castling_info &= ~CASTLING_RIGHT[c][side];
        }
    }
}

// En-passant field: the square is kept only when a pawn really just made a
// double step over it and the side to move can legally take it.
int read_ep_square(const Position& pos, Field f) {
    if (f.length < 2 || f.text[0] < 'a' || f.text[0] > 'h' || f.text[1] < '1' || f.text[1] > '8') return NO_SQUARE;
    int s = make_square(f.text[0] - 'a', f.text[1] - '1');
    int pusher = other(pos.side);
    if (rank_of(s) != (pos.side == WHITE ? 5 : 2)) return NO_SQUARE;
    int pawn = s + pawn_push(pusher), origin = s - pawn_push(pusher);
    if (has_square(pos.occupied, s) || has_square(pos.occupied, origin)) return NO_SQUARE;
    if (!has_square(pos.pieces[pusher][PAWN], pawn)) return NO_SQUARE;
    // A double-stepped pawn that shields the capturer's king on a diagonal
    // can never be taken: every capture removes it from that diagonal. No
    // game reaches this (the king stood in check while the pawn moved); a FEN can.
    const int k = pos.king_square[pos.side];
    const Bitboard diagonal_sliders = pos.pieces[pusher][BISHOP] | pos.pieces[pusher][QUEEN];
    if (bishop_attacks(k, pos.occupied & ~square_bb(pawn)) & diagonal_sliders & ~bishop_attacks(k, pos.occupied))
        return NO_SQUARE;
    return ep_capture_available(pos, s, pusher) ? s : NO_SQUARE;
}

// Leading decimal digits; 0 when there are none. Absurd values saturate.
int32_t read_counter(Field f) {
    int32_t v = 0;
    for (int i = 0; i < f.length && f.text[i] >= '0' && f.text[i] <= '9'; ++i) {
        if (v > 99999999) return 999999999;
        v = v * 10 + (f.text[i] - '0');
    }
    return v;
}

}  // namespace

bool parse_fen(Position& pos, const char* text, int& fen_version) {
    Field fields[FIELD_COUNT];
    const int count = split_fields(text, fields);
    if (count != REQUIRED_FIELDS && count != FIELD_COUNT) return false;

    Position p;
    clear_position(p);
    if (!read_placement(p, fields[0])) return false;
    p.occupied = p.pieces[WHITE][0] | p.pieces[BLACK][0];
    p.side = fields[1].text[0] == 'w' ? WHITE : BLACK;
    if (attackers_to(p.side, p.king_square[other(p.side)], p)) return false;

    bool chess960_letters = false;
    read_castling(p, fields[2], chess960_letters);
    drop_unplayable_rights(p);
    p.ep_square = read_ep_square(p, fields[3]);
    // Without counters the game starts here: no reversible moves yet, move 1.
    p.halfmove_count = count == FIELD_COUNT ? read_counter(fields[4]) : 0;
    p.movenumber = count == FIELD_COUNT ? read_counter(fields[5]) : 1;
    finish_position(p);

    pos = p;
    if (chess960_letters) fen_version = FEN_CHESS960;
    return true;
}

bool join_fen_fields(Tokenizer& t, char* out, int capacity, const char* stop_word) {
    int used = 0;
    bool fits = true;
    for (int field = 0; field < FIELD_COUNT && !(stop_word && next_token_is(t, stop_word)); ++field) {
        const char* token = next_token(t);
        if (!token) break;
        const int length = int(std::strlen(token));
        if (used + length + 2 > capacity) {
            fits = false;
            continue;
        }
        std::memcpy(out + used, token, size_t(length));
        used += length;
        out[used++] = ' ';
    }
    out[used] = 0;
    return fits;
}

void write_fen(const Position& pos, char* out) {
    char* p = out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int s = make_square(file, rank);
            int t = pos.board[s];
            if (!t) {
                ++empty;
                continue;
            }
            if (empty) *p++ = char('0' + empty);
            empty = 0;
            *p++ = PIECE_LETTERS[color_on(pos, s) == WHITE ? t : 7 + t];
        }
        if (empty) *p++ = char('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = pos.side == WHITE ? 'w' : 'b';
    *p++ = ' ';
    if (!pos.castling_info) *p++ = '-';
    if (pos.castling_info & WHITE_OO) *p++ = 'K';
    if (pos.castling_info & WHITE_OOO) *p++ = 'Q';
    if (pos.castling_info & BLACK_OO) *p++ = 'k';
    if (pos.castling_info & BLACK_OOO) *p++ = 'q';
    *p++ = ' ';
    square_name(pos.ep_square, p);
    while (*p) ++p;
    *p++ = ' ';
    p += snprintf(p, 24, "%d %d", pos.halfmove_count, pos.movenumber);
}
