// The chess vocabulary shared by every module: colours, piece types, squares,
// bitboards and the small helpers that make the code read like chess.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Move = uint32_t;

enum Color : int { WHITE = 0, BLACK = 1 };
constexpr int other(int c) { return c ^ 1; }

// Piece types; the colour of a piece is never stored with its type.
enum PieceType : int { NONE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Squares: 8 x rank + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
    NO_SQUARE = 64
};

// " PNBRQK pnbrqk": white piece of type t is character t, black 7 + t.
inline constexpr char PIECE_LETTERS[] = " PNBRQK pnbrqk";

// Castling rights bits; they double as the four castling move words.
enum Castling : int { WHITE_OO = 1, WHITE_OOO = 2, BLACK_OO = 4, BLACK_OOO = 8 };

// Scores: centipawns from the side to move's view.
constexpr int MATE_SCORE = 30000;
constexpr int MATE_BOUND = 29936;
constexpr int MAX_PLY = 64;
// Moves to the mate a score announces: for the mating side (score at least
// MATE_BOUND) and for the mated side (score at most -MATE_BOUND).
constexpr int moves_to_mate(int score) { return (MATE_SCORE - score + 1) / 2; }
constexpr int moves_to_mated(int score) { return (MATE_SCORE + score) / 2; }
// Tablebase wins: below every mate score, so that a mate the search finds
// still beats them, and one point worse per ply from the root, so that the
// nearer of two table wins is preferred. Scores beyond TB_WIN_BOUND (table
// wins and mates) are stored in the hash table relative to the storing node.
constexpr int TB_WIN_SCORE = 28000;
constexpr int TB_WIN_BOUND = TB_WIN_SCORE - MAX_PLY;

constexpr int file_of(int s) { return s & 7; }
constexpr int rank_of(int s) { return s >> 3; }
constexpr int make_square(int file, int rank) { return 8 * rank + file; }
// The same square seen from the other side of the board (rank mirrored).
constexpr int flip_rank(int s) { return s ^ 56; }
// Rank counted from the side's own back rank (0..7).
constexpr int relative_rank(int color, int s) { return color == WHITE ? rank_of(s) : 7 - rank_of(s); }
// Pawn step forward for a colour.
constexpr int pawn_push(int color) { return color == WHITE ? 8 : -8; }

constexpr Bitboard square_bb(int s) { return Bitboard(1) << s; }
constexpr bool has_square(Bitboard b, int s) { return (b >> s) & 1; }
constexpr Bitboard FILE_A_BB = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_BB = FILE_A_BB << 7;
constexpr Bitboard RANK_1_BB = 0xFFULL;
constexpr Bitboard RANK_8_BB = RANK_1_BB << 56;
constexpr Bitboard LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;
constexpr Bitboard file_bb(int f) { return FILE_A_BB << f; }
constexpr Bitboard rank_bb(int r) { return RANK_1_BB << (8 * r); }

// Without the popcnt instruction (portable builds) the compiler would call a
// library routine; the inline bit-slicing count is several times cheaper.
inline int popcount(Bitboard b) {
#if defined(__POPCNT__)
    return __builtin_popcountll(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}
// Lowest set square of a non-empty set; squares are always walked upwards.
inline int lsb_index(Bitboard b) { return __builtin_ctzll(b); }
inline int pop_lsb(Bitboard& b) {
    int s = lsb_index(b);
    b &= b - 1;
    return s;
}
inline bool more_than_one(Bitboard b) { return b & (b - 1); }

// Writes "a1".."h8" or "-" for NO_SQUARE into out (3 bytes with the terminator).
inline void square_name(int s, char* out) {
    if (s < 0 || s >= 64) {
        out[0] = '-';
        out[1] = 0;
        return;
    }
    out[0] = char('a' + file_of(s));
    out[1] = char('1' + rank_of(s));
    out[2] = 0;
}
