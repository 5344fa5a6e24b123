// The one board of the engine: redundant bitboards, a type array, castling
// geometry (which also serves Chess960), incremental material and
// piece-square sums, the two Zobrist keys and a fixed stack of undo records.
#pragma once

#include "board/pst.h"
#include "core/types.h"

constexpr int UNDO_CAPACITY = 1024;

// The two sides of castling, and the entries of Position::castle_squares:
// [c][KING_SIDE] and [c][QUEEN_SIDE] the rooks, [c][KING_START] the king's
// start square (all NO_SQUARE when unknown; a rook's once its right is gone).
enum CastleIndex : int { KING_SIDE = 0, QUEEN_SIDE = 1, KING_START = 2 };
// The castling right (and castling move word) of a colour on a side.
inline constexpr int CASTLING_RIGHT[2][2] = {{WHITE_OO, WHITE_OOO}, {BLACK_OO, BLACK_OOO}};
inline constexpr int BOTH_CASTLING_RIGHTS[2] = {WHITE_OO | WHITE_OOO, BLACK_OO | BLACK_OOO};
// Where the king and the rook stand after castling, in every variant: [colour][side].
inline constexpr int CASTLE_KING_TO[2][2] = {{G1, C1}, {G8, C8}};
inline constexpr int CASTLE_ROOK_TO[2][2] = {{F1, D1}, {F8, D8}};

struct UndoRecord {
    Move move;
    uint64_t hash_key;
    uint64_t pawn_key;
    int32_t posq[2];
    int32_t halfmove_count;
    int32_t ep_square;
    int32_t castling_info;
    uint8_t in_check;
};

struct Position {
    Bitboard pieces[2][7];  // [colour][0] all of that colour, [colour][t] type t
    Bitboard occupied;
    uint64_t hash_key;
    uint64_t pawn_key;
    uint8_t board[64];          // piece type per square, 0 when empty
    int8_t king_square[2];
    int8_t castle_squares[2][3];  // [colour][CastleIndex]: the castling rooks and the king's start
    uint8_t in_check;
    int32_t material[2];
    int32_t posq[2];
    int32_t side;
    int32_t ep_square;
    int32_t castling_info;
    int32_t halfmove_count;
    int32_t undo_count;
    int32_t movenumber;
    UndoRecord undo_stack[UNDO_CAPACITY];
};

// Centipawns by piece type; the king counts 0 in material.
inline constexpr int PIECE_VALUES[7] = {0, 100, 310, 315, 520, 950, 0};


// Colour of the piece on s (only meaningful when s is occupied).
inline int color_on(const Position& pos, int s) { return has_square(pos.pieces[BLACK][0], s) ? BLACK : WHITE; }

void set_start_position(Position& pos);
uint64_t compute_hash_key(const Position& pos);
uint64_t compute_pawn_key(const Position& pos);
int32_t compute_material(const Position& pos, int color);
int32_t compute_posq(const Position& pos, int color);
// Empties the board before a FEN placement.
void clear_position(Position& pos);
// Completes a position placed by the FEN reader: occupancy, undo records,
// in_check, rook squares of rights not held, keys and sums.
void finish_position(Position& pos);

// Drops the oldest undo records so that at most keep remain (the newest
// ones), for game histories longer than the stack. The position itself is
// unchanged; only moves older than the kept ones can no longer be taken back.
void compact_history(Position& pos, int keep);
