// Attack queries: pins against the king, shielding, and the legality of an
// en-passant capture, all answered from the current occupancy.
#include "board/attacks.h"

namespace {

// The whole line l through s (s itself excluded), as on an empty board.
struct FullLines {
    Bitboard bb[64][4];
    constexpr FullLines() : bb{} {
        constexpr int DF[4] = {1, 0, -1, 1}, DR[4] = {0, 1, 1, 1};
        for (int s = 0; s < 64; ++s)
            for (int l = 0; l < 4; ++l)
                for (int dir = -1; dir <= 1; dir += 2)
                    for (int f = s % 8 + dir * DF[l], r = s / 8 + dir * DR[l]; f >= 0 && f < 8 && r >= 0 && r < 8;
                         f += dir * DF[l], r += dir * DR[l])
                        bb[s][l] |= Bitboard(1) << (8 * r + f);
    }
};
constexpr FullLines FULL_LINES;

}  // namespace

// Enemy pieces of colour c that slide along line l (queens, and rooks on the
// rank and file lines or bishops on the diagonals).
static inline Bitboard line_sliders(const Position& pos, int c, int l) {
    return pos.pieces[c][QUEEN] | pos.pieces[c][is_diagonal(l) ? BISHOP : ROOK];
}

// A piece is pinned when it is the nearest own piece seen from the king along a
// line and also the nearest piece seen from an enemy slider of that line. The
// sliders behind the nearest own pieces are found by looking past them.
Bitboard pinned_pieces(int c, int k, const Position& pos) {
    const Bitboard occ = pos.occupied;
    const Bitboard own = pos.pieces[c][0];
    const int them = other(c);
    Bitboard result = 0;
    for (int l = 0; l < 4; ++l) {
        const Bitboard sliders = line_sliders(pos, them, l) & FULL_LINES.bb[k][l];
        if (!sliders) continue;
        Bitboard nearest = line_attack(k, l, occ) & own;
        if (!nearest) continue;
        Bitboard snipers = line_attack(k, l, occ & ~nearest) & sliders;
        while (snipers) result |= line_attack(pop_lsb(snipers), l, occ) & nearest;
    }
    return result;
}

// Looks along the line through s and the king in both directions with s
// emptied; an enemy slider of that line seen there means s shields the king
// (or the king is already attacked along that line).
bool shields_king(int c, int s, const Position& pos) {
    const int k = pos.king_square[c];
    const int l = direction_table[s][k];
    if (l == LINE_NONE) return false;
    Bitboard seen = line_attack(k, l, pos.occupied & ~square_bb(s));
    return seen & line_sliders(pos, other(c), l);
}

// Counts the enemy pawns that could capture on e legally. A shielding pawn
// still counts when e lies on its own pin line, since the capture keeps it
// on that line. A capture that would empty the rank between the capturer's
// king and a rook or queen of the pusher (both pawns leave the rank at once)
// is taken away again.
bool ep_capture_available(const Position& pos, int e, int pusher) {
    const int them = other(pusher);
    Bitboard candidates = pawn_attacks[e][pusher] & pos.pieces[them][PAWN];
    if (!candidates) return false;
    const int k = pos.king_square[them];
    const int pushed = e + pawn_push(pusher);
    const Bitboard rank_occ = pos.occupied & ~square_bb(pushed);
    const Bitboard rank_sliders = pos.pieces[pusher][ROOK] | pos.pieces[pusher][QUEEN];
    int n = 0;
    while (candidates) {
        const int p = pop_lsb(candidates);
        if (shields_king(them, p, pos) && direction_table[e][k] != direction_table[p][k]) continue;
        ++n;
        Bitboard rank = line_attack(p, LINE_RANK, rank_occ);
        if (has_square(rank, k) && (rank & rank_sliders)) --n;
    }
    return n > 0;
}
