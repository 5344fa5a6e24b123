// Piece-square values: the positional part of material, kept incrementally
// in Position::posq and read by move ordering.
#pragma once

#include "core/types.h"

namespace pst_detail {

// Piece-square values of the white pieces as seen from White, rank 8 at the
// top; black uses the same tables mirrored by rank.
inline constexpr int WHITE_PST_RANK8_FIRST[7][64] = {
    {},
    // pawn
    { 0,  0,  0,  0,  0,  0,  0,  0,
      9, 10, 15, 17, 17, 14, 10,  9,
      8,  9, 14, 15, 15, 14,  9,  8,
      7,  9, 13, 19, 19, 13,  9,  7,
      6,  8, 12, 18, 18, 12,  8,  6,
      4,  6,  9, 10, 10,  9,  6,  4,
      8,  7,  7,  6,  6,  7,  7,  8,
      0,  0,  0,  0,  0,  0,  0,  0},
    // knight
    { 2,  4,  6,  7,  7,  6,  4,  2,
      4,  6,  9, 10, 10,  9,  6,  4,
      6,  9, 12, 13, 13, 12,  9,  6,
      7, 10, 13, 15, 15, 13, 10,  7,
      7, 10, 13, 15, 15, 13, 10,  7,
      6,  9, 12, 13, 13, 12,  9,  6,
      4,  6,  9, 10, 10,  9,  6,  4,
      2,  4,  6,  7,  7,  6,  4,  2},
    // bishop
    { 7,  8,  9, 10, 10,  9,  8,  7,
      8, 11, 12, 13, 13, 12, 11,  8,
      9, 12, 15, 16, 16, 15, 12,  9,
     10, 13, 16, 19, 19, 16, 13, 10,
     10, 13, 16, 19, 19, 16, 13, 10,
      9, 12, 15, 16, 16, 15, 12,  9,
      8, 11, 12, 13, 13, 12, 11,  8,
      7,  8,  9, 10, 10,  9,  8,  7},
    // rook
    {10, 11, 12, 13, 13, 12, 11, 10,
     11, 12, 13, 14, 14, 13, 12, 11,
     12, 13, 14, 15, 15, 14, 13, 12,
     13, 14, 15, 16, 16, 15, 14, 13,
     13, 14, 15, 16, 16, 15, 14, 13,
     12, 13, 14, 15, 15, 14, 13, 12,
     11, 12, 13, 14, 14, 13, 12, 11,
     10, 11, 12, 13, 13, 12, 11, 10},
    // queen
    {11, 12, 13, 14, 14, 13, 12, 11,
     10, 11, 12, 13, 13, 12, 11, 10,
      9, 10, 11, 12, 12, 11, 10,  9,
      8,  9, 10, 11, 11, 10,  9,  8,
      8,  9,  9, 11, 11,  9,  9,  8,
      7,  8,  9, 10, 10,  9,  8,  7,
      6,  7,  8,  9,  9,  8,  7,  6,
      5,  5,  6,  7,  7,  6,  5,  5},
    // king
    { 8,  9, 10, 11, 11, 10,  9,  8,
      9, 10, 11, 12, 12, 11, 10,  9,
     10, 11, 12, 13, 13, 12, 11, 10,
     11, 12, 13, 14, 14, 13, 12, 11,
     11, 12, 13, 14, 14, 13, 12, 11,
     10, 11, 12, 13, 13, 12, 11, 10,
      9, 10, 11, 12, 12, 11, 10,  9,
      8,  9, 10, 11, 11, 10,  9,  8},
};

// PST[c][t][s]: the white table read with rank 8 at index 0, so square s of
// White is entry s ^ 56; Black's value on s is White's on the mirrored square.
constexpr auto build_pst() {
    struct Tables {
        int v[2][7][64];
    } pst{};
    for (int t = 0; t < 7; ++t)
        for (int s = 0; s < 64; ++s) {
            pst.v[WHITE][t][s] = WHITE_PST_RANK8_FIRST[t][s ^ 56];
            pst.v[BLACK][t][s] = WHITE_PST_RANK8_FIRST[t][s];
        }
    return pst;
}

}  // namespace pst_detail

// PST[colour][type][square]; type 0 is all zeros.
inline constexpr auto PST_TABLES = pst_detail::build_pst();
inline constexpr const int (&PST)[2][7][64] = PST_TABLES.v;
