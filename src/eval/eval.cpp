// The static evaluation: the classic one, a plain sum of integer terms from
// White's view, negated for Black, behind a lazy material exit and the
// evaluation cache; or the network's, behind the same cache.
#include <array>

#include "core/bitboard.h"
#include "eval/eval.h"

namespace {

using SquareTable = std::array<int, 64>;

// Distance of a square from the nearest corner along files plus ranks.
constexpr SquareTable make_king_centre() {
    SquareTable t{};
    for (int s = 0; s < 64; s++) {
        const int f = file_of(s), r = rank_of(s);
        t[s] = (f < 7 - f ? f : 7 - f) + (r < 7 - r ? r : 7 - r);
    }
    return t;
}
// Distance from the a1-h8 diagonal: large in the light corners h1 and a8.
constexpr SquareTable make_kbn_light() {
    SquareTable t{};
    for (int s = 0; s < 64; s++) {
        const int d = file_of(s) - rank_of(s);
        t[s] = d < 0 ? -d : d;
    }
    return t;
}
// Distance from the a8-h1 diagonal: large in the dark corners a1 and h8,
// with four squares of the b5-e2 stretch raised.
constexpr SquareTable make_kbn_dark() {
    SquareTable t{};
    for (int s = 0; s < 64; s++) {
        const int d = 7 - file_of(s) - rank_of(s);
        t[s] = d < 0 ? -d : d;
    }
    t[E2] = 4;
    t[D3] = 5;
    t[C4] = 5;
    t[B5] = 4;
    return t;
}

constexpr SquareTable KING_CENTRE = make_king_centre();
constexpr SquareTable KBN_LIGHT = make_kbn_light();
constexpr SquareTable KBN_DARK = make_kbn_dark();

// Shelter of the white king by square (a1 first); Black reads it mirrored.
constexpr SquareTable KING_SHELTER = {
    5, 6, 3, 2, 2, 3, 6, 5,  //
    4, 2, 1, 1, 1, 1, 2, 4,  //
    1, 0, 0, 0, 0, 0, 0, 1,  //
};

constexpr int FULL_WINDOW = MATE_BOUND;
constexpr int LAZY_MARGIN = 315;

// The lone king's side has nothing but the king; the other side holds no
// pawn. White's value of such an ending, or false when it is none.
bool bare_king_value(const Position& pos, int& value) {
    int strong;
    if (pos.material[WHITE] == 0 && !pos.pieces[BLACK][PAWN])
        strong = BLACK;
    else if (pos.material[BLACK] == 0 && !pos.pieces[WHITE][PAWN])
        strong = WHITE;
    else
        return false;

    const int weak_king = pos.king_square[other(strong)];
    const int bishops = count_few(pos.pieces[strong][BISHOP]);
    const int sign = strong == WHITE ? 1 : -1;
    const int diff = pos.material[WHITE] - pos.material[BLACK];
    if (bishops == 2 || pos.pieces[strong][ROOK] || pos.pieces[strong][QUEEN]) {
        // Drive the king to the edge.
        value = diff + sign * (96 - 16 * KING_CENTRE[weak_king]);
    } else if (!bishops || !pos.pieces[strong][KNIGHT]) {
        value = 0;
    } else {
        // Bishop and knight mate only in a corner of the bishop's colour.
        const SquareTable& corner = (pos.pieces[strong][BISHOP] & LIGHT_SQUARES) ? KBN_LIGHT : KBN_DARK;
        value = diff + sign * (24 - 4 * KING_CENTRE[weak_king] + 16 * corner[weak_king]);
    }
    return true;
}

// Squares on rank 1 or 8 strictly between the two set squares of rooks.
inline Bitboard between_rooks(Bitboard rooks) {
    const int low = lsb_index(rooks);
    const int high = 63 - __builtin_clzll(rooks);
    return (square_bb(high) - 1) & ~((square_bb(low) << 1) - 1);
}

inline Bitboard west_shift(Bitboard b) { return (b >> 1) & ~FILE_H_BB; }
inline Bitboard east_shift(Bitboard b) { return (b << 1) & ~FILE_A_BB; }

// The three squares in front of a king (north for White, south for Black).
template <int C>
inline Bitboard king_shield(int king) {
    const Bitboard front = C == WHITE ? square_bb(king) << 8 : square_bb(king) >> 8;
    return front | west_shift(front) | east_shift(front);
}

// Shelter of C's king from its own point of view: its own pawns in front of
// it count for it, open files and files without an enemy pawn in front of it
// count against it, and the square it stands on is scored by the table.
template <int C>
int king_safety(const Position& pos, const PawnInfo& pawns) {
    const int king = pos.king_square[C];
    const Bitboard shield = king_shield<C>(king);
    const int p = count_few(shield & pos.pieces[C][PAWN]);
    const int o = count_few(shield & pawns.open_files);
    const int h = count_few(shield & (C == WHITE ? pawns.white_only_files : pawns.black_only_files));
    return (5 << p) - (10 << o) + 4 * KING_SHELTER[C == WHITE ? king : flip_rank(king)] - (5 << h);
}

// The network's value: a bare king's ending by its rules, whose values
// stand on the same centipawn scale, else the network. No lazy exit: the
// material balance says too little of what the network sees.
int evaluate_nnue(const Position& pos, EvalCaches& caches, EvalStats& stats) {
    const uint32_t kind = nnue_net_id();
    int value;
    if (eval_cache_probe(pos, caches, stats, value, kind)) return pos.side == WHITE ? value : -value;
    if (bare_king_value(pos, value)) {
        eval_cache_store(pos, caches, value, kind);
        return pos.side == WHITE ? value : -value;
    }
    const int own = nnue_evaluate(pos, caches.nnue);
    eval_cache_store(pos, caches, pos.side == WHITE ? own : -own, kind);
    return own;
}

}  // namespace

// The value of the current position for the side to move. alpha..beta only
// serve the lazy exit, which answers the bare material difference when it is
// more than a bishop outside the window (never for the full window).
int evaluate(const Position& pos, EvalCaches& caches, EvalStats& stats, int alpha, int beta) {
    stats.eval_calls++;
    if (caches.use_nnue) return evaluate_nnue(pos, caches, stats);

    const int diff = pos.material[WHITE] - pos.material[BLACK];
    if (alpha > -FULL_WINDOW || beta < FULL_WINDOW) {
        const int lazy = pos.side == WHITE ? diff : -diff;
        if (alpha > lazy + LAZY_MARGIN || beta < lazy - LAZY_MARGIN) return lazy;
    }

    int value;
    if (eval_cache_probe(pos, caches, stats, value)) return pos.side == WHITE ? value : -value;
    if (bare_king_value(pos, value)) {
        eval_cache_store(pos, caches, value);
        return pos.side == WHITE ? value : -value;
    }

    const Bitboard white = pos.pieces[WHITE][0];
    const Bitboard black = pos.pieces[BLACK][0];
    const Bitboard white_rooks = pos.pieces[WHITE][ROOK];
    const Bitboard black_rooks = pos.pieces[BLACK][ROOK];
    const Bitboard white_minors = pos.pieces[WHITE][KNIGHT] | pos.pieces[WHITE][BISHOP];
    const Bitboard black_minors = pos.pieces[BLACK][KNIGHT] | pos.pieces[BLACK][BISHOP];

    int structure;
    const PawnInfo& pawns = pawn_structure(pos, caches, stats, structure);
    int s = diff + pos.posq[WHITE] - pos.posq[BLACK] + structure;

    // Bishop pair.
    const int white_bishops = count_few(pos.pieces[WHITE][BISHOP]);
    const int black_bishops = count_few(pos.pieces[BLACK][BISHOP]);
    if (white_bishops == 2) s += 10;
    if (black_bishops == 2) s -= 10;

    // Rooks against minor pieces: a rook for a minor (the exchange) pays,
    // a rook for two minors does not.
    const int rook_diff = count_few(white_rooks) - count_few(black_rooks);
    const int minor_diff = count_few(white_minors) - count_few(black_minors);
    if (rook_diff == 1) {
        if (minor_diff == -2) s -= 50;
        else if (minor_diff == -1) s += 100;
    } else if (rook_diff == -1) {
        if (minor_diff == 2) s += 50;
        else if (minor_diff == 1) s -= 100;
    }

    // Minor pieces still on their back rank.
    s -= 10 * count_few(white_minors & RANK_1_BB);
    s += 10 * count_few(black_minors & RANK_8_BB);

    // Bishop mobility: attacked squares not held by an own piece.
    const Bitboard occupied = pos.occupied;
    for (Bitboard b = pos.pieces[WHITE][BISHOP]; b;) s += 2 * popcount(bishop_attacks(pop_lsb(b), occupied) & ~white);
    for (Bitboard b = pos.pieces[BLACK][BISHOP]; b;) s -= 2 * popcount(bishop_attacks(pop_lsb(b), occupied) & ~black);

    // Two rooks on the back rank kept apart by pieces that have not moved.
    // Deliberately one-sided: between White's rooks only the minor pieces and
    // the king count, between Black's every piece, so a black queen still at
    // home counts and a white one does not.
    if (count_few(white_rooks) == 2 && (white_rooks & RANK_1_BB) == white_rooks)
        s -= 2 * count_few(between_rooks(white_rooks) & (white_minors | pos.pieces[WHITE][KING]));
    if (count_few(black_rooks) == 2 && (black_rooks & RANK_8_BB) == black_rooks)
        s += 2 * count_few(between_rooks(black_rooks) & black);

    // King safety, only against a queen and a rook.
    if (pos.pieces[BLACK][QUEEN] && black_rooks) s += king_safety<WHITE>(pos, pawns);
    if (pos.pieces[WHITE][QUEEN] && white_rooks) s -= king_safety<BLACK>(pos, pawns);

    eval_cache_store(pos, caches, s);
    return pos.side == WHITE ? s : -s;
}
