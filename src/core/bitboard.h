// Board geometry and attack tables, built once at start-up and read-only after.
// Sliding attacks are looked up per line (rank, file, two diagonals) with a
// multiply-and-shift index formed from the EMPTY squares of the line's mask.
#pragma once

#include "core/types.h"

enum Line : int { LINE_RANK = 0, LINE_FILE = 1, LINE_ANTIDIAGONAL = 2, LINE_DIAGONAL = 3, LINE_NONE = 4 };
constexpr bool is_diagonal(int line) { return line & 2; }

extern uint8_t direction_table[64][64];
extern Bitboard line_mask[64][4];
extern uint64_t line_magic[64][4];
extern Bitboard line_attacks[64][64][4];
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern Bitboard pawn_attacks[64][2];

// Builds direction_table, line_mask, line_magic, line_attacks and the leaper tables.
void init_attack_tables();

inline Bitboard line_attack(int s, int line, Bitboard occupied) {
    uint64_t idx = ((~occupied & line_mask[s][line]) * line_magic[s][line]) >> 58;
    return line_attacks[s][idx][line];
}
inline Bitboard rook_attacks(int s, Bitboard occ) { return line_attack(s, LINE_RANK, occ) | line_attack(s, LINE_FILE, occ); }
inline Bitboard bishop_attacks(int s, Bitboard occ) {
    return line_attack(s, LINE_ANTIDIAGONAL, occ) | line_attack(s, LINE_DIAGONAL, occ);
}
inline Bitboard queen_attacks(int s, Bitboard occ) { return rook_attacks(s, occ) | bishop_attacks(s, occ); }
