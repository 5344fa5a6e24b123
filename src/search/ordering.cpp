// Move ordering without a history table: hash move, mate killers, castling,
// promotions, killers, piece-square gain for quiet moves, MVV-LVA or the
// exchange value for captures; best-first by selection for the good part only.
#include "search/ordering.h"

#include <climits>
#include <utility>

#include "moves/see.h"

namespace {

constexpr int32_t SCORE_HASH = INT_MAX;
constexpr int32_t SCORE_MATE_KILLER = INT_MAX - 2;
constexpr int32_t SCORE_CASTLING = 30;
constexpr int32_t SCORE_QUEEN_PROMOTION = 32767;
constexpr int32_t SCORE_KILLER = 50;

}  // namespace

// Scores the frame's list and sets how many moves come out best-first: the
// good ones plus an eighth of the rest.
void score_moves(PlyFrame& frame) {
    MoveList& list = frame.moves;
    const Position& pos = *list.position;
    const int side = pos.side;
    const Move hash = list.hash_move;
    int good = 0;
    for (MoveEntry* p = list.begin; p < list.end; ++p) {
        const Move m = p->move;
        int32_t score;
        bool is_good = true;
        if (m == hash) {
            score = SCORE_HASH;
        } else if (m == frame.mate_killers[0] || m == frame.mate_killers[1]) {
            score = SCORE_MATE_KILLER;
        } else if (is_castling(m)) {
            score = SCORE_CASTLING;
        } else if (const int promo = promotion_piece(m)) {
            if (promo == QUEEN) {
                score = SCORE_QUEEN_PROMOTION;
            } else {
                score = promo - 32768;
                is_good = false;
            }
        } else if (const int captured = captured_piece(m)) {
            const int mover = moving_piece(m);
            if (mover == KING) {
                score = PIECE_VALUES[captured];
            } else if (mover < captured) {
                score = PIECE_VALUES[captured] - PIECE_VALUES[mover];
            } else {
                score = see(m, pos);
                is_good = score >= 0;
            }
        } else if (m == frame.killers[0] || m == frame.killers[1]) {
            score = SCORE_KILLER;
        } else {
            const int mover = moving_piece(m);
            score = PST[side][mover][to_square(m)] - PST[side][mover][from_square(m)];
            is_good = false;
        }
        p->score = score;
        good += is_good;
    }
    list.sort_limit = good + ((list.count - good) >> 3);
}

// The next move: by selection of the highest score (earliest among equals)
// while picked <= sort_limit, then in stored order; SCORE_NEVER never comes out.
// The selected entry changes places with the one at current, or while
// placeholders are held before the list, with one of them.
Move movelist_next(MoveList& list) {
    if (list.picked <= list.sort_limit) {
        MoveEntry* best = nullptr;
        int32_t best_score = SCORE_NEVER;
        for (MoveEntry* p = list.current; p < list.end; ++p) {
            if (p->score > best_score) {
                best_score = p->score;
                best = p;
            }
        }
        if (!best) return 0;
        if (list.held) {
            // The placeholder at the head takes the best entry's place.
            --list.held;
            ++list.picked;
            const Move m = best->move;
            *best = {NULL_MOVE, SCORE_NEVER};
            return m;
        }
        std::swap(*best, *list.current);
        ++list.picked;
        return (list.current++)->move;
    }
    while (list.current < list.end) {
        const MoveEntry* p = list.current++;
        if (p->score == SCORE_NEVER) continue;
        ++list.picked;
        return p->move;
    }
    return 0;
}

// Remembers a cutoff move of this ply: mate cutoffs in the mate pair, quiet
// moves in the killer pair; a repeat of slot 0 fills slot 1.
void update_killers(Move m, bool mate, PlyFrame& frame) {
    Move* pair;
    if (mate) {
        pair = frame.mate_killers;
    } else {
        if (captured_piece(m)) return;
        pair = frame.killers;
    }
    if (m == pair[0])
        pair[1] = m;
    else
        pair[0] = m;
}
