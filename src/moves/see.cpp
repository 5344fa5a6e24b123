// Static exchange evaluation: both sides recapture on the destination with
// their least valuable attacker; sliders behind a piece that has captured
// join the exchange as it goes on.
#include "moves/see.h"

#include "board/attacks.h"

namespace {

constexpr int SEE_VALUES[7] = {0, 100, 310, 315, 520, 950, 30000};
constexpr int SWAP_CAPACITY = 32;

// Sliders standing behind s as seen from t: the nearest rook-line (or
// bishop-line) sliders of both colours on both lines of that kind through s,
// kept only on the far side of s (lower squares when s < t, higher otherwise).
Bitboard xray_behind(const Position& pos, int s, int t) {
    const int l = direction_table[t][s];
    if (l == LINE_NONE) return 0;
    const Bitboard occ = pos.occupied;
    Bitboard x;
    if (is_diagonal(l))
        x = bishop_attacks(s, occ) & (pos.pieces[WHITE][BISHOP] | pos.pieces[BLACK][BISHOP] |
                                      pos.pieces[WHITE][QUEEN] | pos.pieces[BLACK][QUEEN]);
    else
        x = rook_attacks(s, occ) & (pos.pieces[WHITE][ROOK] | pos.pieces[BLACK][ROOK] | pos.pieces[WHITE][QUEEN] |
                                    pos.pieces[BLACK][QUEEN]);
    const Bitboard beyond = s < t ? square_bb(s) - 1 : ~((square_bb(s) << 1) - 1);
    return x & beyond;
}

}  // namespace

int see(Move m, const Position& pos) {
    const int t = to_square(m), f = from_square(m);
    int gain[SWAP_CAPACITY];
    Bitboard h = (attackers_to(WHITE, t, pos) | attackers_to(BLACK, t, pos)) & ~square_bb(f);
    h |= xray_behind(pos, f, t);
    gain[0] = SEE_VALUES[pos.board[t]];
    int at_stake = SEE_VALUES[pos.board[f]];
    int side = other(pos.side);
    int d = 1;
    // The exchange ends when the swap list is full.
    while (h && d < SWAP_CAPACITY) {
        const Bitboard* p = pos.pieces[side];
        Bitboard mine = 0;
        for (int type = PAWN; type <= KING && !mine; ++type) mine = h & p[type];
        if (!mine) break;
        const int capturer = lsb_index(mine);
        h &= ~square_bb(capturer);
        const Bitboard x = xray_behind(pos, capturer, t);
        gain[d] = at_stake - gain[d - 1];
        at_stake = SEE_VALUES[pos.board[capturer]];
        ++d;
        side = other(side);
        h |= x;
    }
    for (int k = d - 1; k >= 1; --k) gain[k - 1] = -(-gain[k - 1] > gain[k] ? -gain[k - 1] : gain[k]);
    return gain[0];
}
