// Pawn structure: seven masks per pawn configuration, kept in the pawn cache
// by pawn_key, and the pawn-structure score that combines them with the
// current rooks and pieces (redone on every full evaluation).
#include "eval/eval.h"

namespace {

constexpr Bitboard NOT_FILE_A = ~FILE_A_BB;
constexpr Bitboard NOT_FILE_H = ~FILE_H_BB;

// Every square from each set square to the top (north) or bottom (south) edge.
inline Bitboard north_fill(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}
inline Bitboard south_fill(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}
inline Bitboard west_one(Bitboard b) { return (b >> 1) & NOT_FILE_H; }
inline Bitboard east_one(Bitboard b) { return (b << 1) & NOT_FILE_A; }

// The squares reached from the rooks going north (south) for as long as the
// next square is occupied: the squares chained to a rook along its file.
inline Bitboard north_occluded(Bitboard rooks, Bitboard occupied) {
    Bitboard gen = rooks, pro = occupied;
    gen |= pro & (gen << 8);
    pro &= pro << 8;
    gen |= pro & (gen << 16);
    pro &= pro << 16;
    gen |= pro & (gen << 32);
    return gen;
}
inline Bitboard south_occluded(Bitboard rooks, Bitboard occupied) {
    Bitboard gen = rooks, pro = occupied;
    gen |= pro & (gen >> 8);
    pro &= pro >> 8;
    gen |= pro & (gen >> 16);
    pro &= pro >> 16;
    gen |= pro & (gen >> 32);
    return gen;
}

// The eight files folded onto rank 1: bit f set when the file holds a square of b.
inline Bitboard files_of(Bitboard b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return b & RANK_1_BB;
}

// Fills info with the masks of the two pawn sets.
void compute_masks(PawnInfo& info, Bitboard white_pawns, Bitboard black_pawns) {
    const Bitboard white_files = files_of(white_pawns);
    const Bitboard black_files = files_of(black_pawns);
    info.open_files = (~(white_files | black_files) & RANK_1_BB) * FILE_A_BB;
    info.black_only_files = (black_files & ~white_files) * FILE_A_BB;
    info.white_only_files = (white_files & ~black_files) * FILE_A_BB;

    // A pawn is stopped by enemy pawns ahead on its file and on the files
    // beside it from the rank in front onward: fill each enemy pawn and its
    // two capture-side diagonals back towards the pawn's own side.
    const Bitboard black_front = black_pawns | west_one(black_pawns >> 8) | east_one(black_pawns >> 8);
    const Bitboard white_front = white_pawns | west_one(white_pawns << 8) | east_one(white_pawns << 8);
    info.passed[WHITE] = white_pawns & ~south_fill(black_front);
    info.passed[BLACK] = black_pawns & ~north_fill(white_front);

    // A pawn with a friendly neighbour beside it or behind it is covered: the
    // neighbours' files are filled forward from their own ranks.
    info.weak[WHITE] = white_pawns & ~north_fill(west_one(white_pawns) | east_one(white_pawns));
    info.weak[BLACK] = black_pawns & ~south_fill(west_one(black_pawns) | east_one(black_pawns));
}

// The pawn-structure terms of the current position with its masks, White's view.
int score_structure(const Position& pos, const PawnInfo& info) {
    const Bitboard occupied = pos.occupied;
    const Bitboard white_rooks = pos.pieces[WHITE][ROOK];
    const Bitboard black_rooks = pos.pieces[BLACK][ROOK];
    const Bitboard white_pieces = pos.pieces[WHITE][0];
    const Bitboard black_pieces = pos.pieces[BLACK][0];
    int score = 0;

    // Rooks on open and half-open files.
    score += 16 * count_few(white_rooks & info.open_files) + 8 * count_few(white_rooks & info.black_only_files);
    score -= 16 * count_few(black_rooks & info.open_files) + 8 * count_few(black_rooks & info.white_only_files);

    // Passed pawns by advance, less when a piece blocks the square in front.
    for (Bitboard b = info.passed[WHITE]; b;) {
        const int s = pop_lsb(b);
        score += 10 * rank_of(s);
        if (has_square(black_pieces, s + 8)) score -= 10;
    }
    for (Bitboard b = info.passed[BLACK]; b;) {
        const int s = pop_lsb(b);
        score -= 10 * (7 - rank_of(s));
        if (has_square(white_pieces, s - 8)) score += 10;
    }

    // Rooks behind passed pawns (a rook chained to a passer of either colour
    // along its file). White and black pawns never share a square, so the two
    // passer sets of one rook colour are counted together.
    // Rooks above weak enemy pawns: deliberately one-sided, both colours look
    // from the rook towards rank 1, so a white rook counts behind a weak black
    // pawn and a black rook in front of a weak white one.
    if (white_rooks) {
        const Bitboard up = north_occluded(white_rooks, occupied), down = south_occluded(white_rooks, occupied);
        score += 10 * count_few((up & info.passed[WHITE]) | (down & info.passed[BLACK]));
        score += 10 * count_few(down & info.weak[BLACK]);
    }
    if (black_rooks) {
        const Bitboard up = north_occluded(black_rooks, occupied), down = south_occluded(black_rooks, occupied);
        score -= 10 * count_few((up & info.passed[WHITE]) | (down & info.passed[BLACK]));
        score -= 10 * count_few(down & info.weak[WHITE]);
    }

    // Weak pawns that are not passed on files without enemy pawns, worse
    // when an enemy piece sits in front of them.
    for (Bitboard b = info.weak[WHITE] & ~info.passed[WHITE] & info.white_only_files; b;) {
        const int s = pop_lsb(b);
        score -= 15;
        if (has_square(black_pieces & ~pos.pieces[BLACK][PAWN], s + 8)) score -= 15;
    }
    for (Bitboard b = info.weak[BLACK] & ~info.passed[BLACK] & info.black_only_files; b;) {
        const int s = pop_lsb(b);
        score += 15;
        if (has_square(white_pieces & ~pos.pieces[WHITE][PAWN], s - 8)) score += 15;
    }
    return score;
}

}  // namespace

// The masks of the current pawn_key from the pawn cache (computed and stored
// on a miss) and the pawn-structure score, White's view. Key 0 is also the key
// of a never-written slot, so it never counts as a hit.
const PawnInfo& pawn_structure(const Position& pos, EvalCaches& caches, EvalStats& stats, int& score) {
    const uint64_t key = pos.pawn_key;
    PawnInfo& slot = caches.pawn_cache_entries[key & caches.pawn_cache_mask];
    stats.pawn_eval_calls++;
    if (slot.key == key && key != 0) {
        stats.pawn_cache_hits++;
    } else {
        if (slot.key == 0 && key != 0) caches.pawn_cache_filled++;
        slot.key = key;
        compute_masks(slot, pos.pieces[WHITE][PAWN], pos.pieces[BLACK][PAWN]);
    }
    score = score_structure(pos, slot);
    return slot;
}
