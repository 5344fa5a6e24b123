// Board geometry and attack tables, built once at start-up and read-only after.
// Sliding attacks along one line (rank, file, two diagonals) are looked up
// with a multiply-and-shift index formed from the EMPTY squares of the
// line's mask; the attacks of a whole rook or bishop with one lookup in a
// table indexed by its blockers, through a magic multiplier, or through the
// BMI2 PEXT instruction in builds made with TAVIK_PEXT.
#pragma once

#include "core/types.h"

#if defined(TAVIK_PEXT)
#include <immintrin.h>
#endif

enum Line : int { LINE_RANK = 0, LINE_FILE = 1, LINE_ANTIDIAGONAL = 2, LINE_DIAGONAL = 3, LINE_NONE = 4 };
constexpr bool is_diagonal(int line) { return line & 2; }

extern uint8_t direction_table[64][64];
extern Bitboard line_mask[64][4];
extern uint64_t line_magic[64][4];
extern Bitboard line_attacks[64][64][4];
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern Bitboard pawn_attacks[64][2];

// A slider's lookup on one square: the squares whose occupancy matters (its
// rays without their last square), the multiplier, the shift leaving as many
// bits as the mask has, and the square's block of the shared attack table.
struct SliderMagic {
    Bitboard mask;
    uint64_t magic;
    const Bitboard* attacks;
    uint32_t shift;
};
extern SliderMagic rook_magics[64];
extern SliderMagic bishop_magics[64];

// Builds direction_table, line_mask, line_magic, line_attacks, the slider
// tables and the leaper tables.
void init_attack_tables();

inline Bitboard line_attack(int s, int line, Bitboard occupied) {
    uint64_t idx = ((~occupied & line_mask[s][line]) * line_magic[s][line]) >> 58;
    return line_attacks[s][idx][line];
}

inline uint32_t slider_index(const SliderMagic& m, Bitboard occ) {
#if defined(TAVIK_PEXT)
    return uint32_t(_pext_u64(occ, m.mask));
#else
    return uint32_t(((occ & m.mask) * m.magic) >> m.shift);
#endif
}
inline Bitboard rook_attacks(int s, Bitboard occ) {
    const SliderMagic& m = rook_magics[s];
    return m.attacks[slider_index(m, occ)];
}
inline Bitboard bishop_attacks(int s, Bitboard occ) {
    const SliderMagic& m = bishop_magics[s];
    return m.attacks[slider_index(m, occ)];
}
inline Bitboard queen_attacks(int s, Bitboard occ) { return rook_attacks(s, occ) | bishop_attacks(s, occ); }
