// Loading Syzygy tables: each file checked alone, then tested in a child
// process, then mapped; and the library's view of a position, which the
// probes share with the test.
#pragma once

#include "engine/syzygy.h"

#if defined(TAVIK_SYZYGY)

#include "board/position.h"
#include "core/types.h"
#include "moves/move.h"

struct Bitboards {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

inline Bitboards bitboards_of(const Position& pos) {
    auto both = [&](int t) { return pos.pieces[WHITE][t] | pos.pieces[BLACK][t]; };
    return Bitboards{pos.pieces[WHITE][0], pos.pieces[BLACK][0], both(KING),   both(QUEEN),
                     both(ROOK),           both(BISHOP),        both(KNIGHT), both(PAWN),
                     pos.ep_square == NO_SQUARE ? 0u : unsigned(pos.ep_square), pos.side == WHITE};
}

// The library's promotion code (1 queen .. 4 knight) as a piece type.
inline int promotion_of(unsigned code) {
    static constexpr int PIECE[5] = {NONE, QUEEN, ROOK, BISHOP, KNIGHT};
    return code <= 4 ? PIECE[code] : -1;
}

// Whether the library's squares and promotion code of a move name m (its
// root moves and its root results encode moves differently).
inline bool names_move(Move m, unsigned from, unsigned to, unsigned promotes) {
    return int(from) == from_square(m) && int(to) == to_square(m) && promotion_of(promotes) == promotion_piece(m);
}

#endif
