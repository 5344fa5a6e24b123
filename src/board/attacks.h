// Attack queries on a position: attackers of a square, pinned pieces,
// shielding, and whether an en-passant capture would be legal.
#pragma once

#include "board/position.h"
#include "core/bitboard.h"

// Pieces of colour c attacking s with the position's current occupancy.
inline Bitboard attackers_to(int c, int s, const Position& pos) {
    const Bitboard* p = pos.pieces[c];
    Bitboard occ = pos.occupied;
    return (knight_attacks[s] & p[KNIGHT]) | (king_attacks[s] & p[KING]) | (pawn_attacks[s][other(c)] & p[PAWN]) |
           (rook_attacks(s, occ) & (p[ROOK] | p[QUEEN])) | (bishop_attacks(s, occ) & (p[BISHOP] | p[QUEEN]));
}
// True when colour c attacks s with the occupancy occ: the position's own,
// or that with some piece taken away (the king, whose own square must not
// shield the squares behind it). The same sets as attackers_to, with early
// exits; a slider lookup is skipped when c has no slider of that kind.
inline bool is_attacked(int c, int s, const Position& pos, Bitboard occ) {
    const Bitboard* p = pos.pieces[c];
    const Bitboard rq = p[ROOK] | p[QUEEN];
    const Bitboard bq = p[BISHOP] | p[QUEEN];
    return (knight_attacks[s] & p[KNIGHT]) || (pawn_attacks[s][other(c)] & p[PAWN]) || (king_attacks[s] & p[KING]) ||
           (rq && (rook_attacks(s, occ) & rq)) || (bq && (bishop_attacks(s, occ) & bq));
}
inline bool is_attacked(int c, int s, const Position& pos) { return is_attacked(c, s, pos, pos.occupied); }

// Pieces of colour c standing alone between their king on k and an enemy slider.
Bitboard pinned_pieces(int c, int k, const Position& pos);
// Whether emptying s would expose the king of colour c to an enemy slider.
bool shields_king(int c, int s, const Position& pos);
// Whether, after a double push of colour pusher over e, some enemy pawn could
// legally capture en passant on e. Gives the same answer before and after
// the push. A pawn pinned along a diagonal may capture when e is on its pin line.
bool ep_capture_available(const Position& pos, int e, int pusher);
