// Making and unmaking moves. Every derived field of the position (bitboards,
// board array, both keys, material, piece-square sums, rights, en-passant
// square, clocks, check flag) is updated from the squares the move touches.
#include "moves/makemove.h"

#include "board/attacks.h"
#include "core/zobrist.h"

namespace {

// The castling rights that remain after the ordinary move from..to of colour
// Us (piece p, capturing x): a rook leaving or taken on its castling square
// loses that side's right, a king move loses both.
template <int Us>
inline int rights_after(const Position& pos, int rights, int from, int to, int p, int x) {
    constexpr int Them = Us ^ 1;
    // This test and the next can both apply to one move: a rook that leaves its own castling
    // square to take a rook on an enemy one costs each colour a right. Clearing a right that is
    // already gone changes nothing, so the current rights need no test first.
    if (x == ROOK) {
        if (to == pos.castle_squares[Them][KING_SIDE])
            rights &= ~CASTLING_RIGHT[Them][KING_SIDE];
        else if (to == pos.castle_squares[Them][QUEEN_SIDE])
            rights &= ~CASTLING_RIGHT[Them][QUEEN_SIDE];
    }
    if (p == ROOK) {
        if (from == pos.castle_squares[Us][KING_SIDE]) rights &= ~CASTLING_RIGHT[Us][KING_SIDE];
        if (from == pos.castle_squares[Us][QUEEN_SIDE]) rights &= ~CASTLING_RIGHT[Us][QUEEN_SIDE];
    } else if (p == KING) {
        rights &= ~BOTH_CASTLING_RIGHTS[Us];
    }
    return rights;
}

// Any word other than the two king-side ones comes out as QUEEN_SIDE, NULL_MOVE included, so
// callers must rule that out beforehand.
inline int castling_side(Move m) { return (m == WHITE_OO || m == BLACK_OO) ? KING_SIDE : QUEEN_SIDE; }

// The king of colour Us goes from kf to kt and its castling rook from rf to
// rt, castling or taking castling back: both leave before either arrives, so
// a destination may be the other piece's origin (Chess960).
template <int Us>
inline void move_castling_pieces(Position& pos, int kf, int rf, int kt, int rt) {
    // Assigned whole, since a side has one king; this also covers kf == kt.
    pos.pieces[Us][KING] = square_bb(kt);
    // Clear before set: when rf == rt the rook stays, whereas the reverse order would erase it.
    pos.pieces[Us][ROOK] &= ~square_bb(rf);
    pos.pieces[Us][ROOK] |= square_bb(rt);
    pos.pieces[Us][0] &= ~(square_bb(kf) | square_bb(rf));
    pos.pieces[Us][0] |= square_bb(kt) | square_bb(rt);
    // Both origins are emptied before either arrival is written. With the king on 5 and its rook
    // on 6, king-side castling swaps the two; clearing 6 after writing the king there would lose
    // it from the array.
    pos.board[kf] = 0;
    pos.board[rf] = 0;
    pos.board[kt] = KING;
    pos.board[rt] = ROOK;
    pos.king_square[Us] = int8_t(kt);
}

// The pieces and the board array back as they stood before m (ordinary or
// castling) of colour Us; with Material also the material sums. The
// en-passant square must already be the one before m.
template <int Us, bool Material>
inline void unmake_pieces(Position& pos, Move m) {
    constexpr int Them = Us ^ 1;
    constexpr int FWD = pawn_push(Us);
    if (!is_special(m)) {
        const int from = from_square(m), to = to_square(m);
        const int p = moving_piece(m), x = captured_piece(m), q = promotion_piece(m);
        const Bitboard from_bb = square_bb(from), to_bb = square_bb(to);
        // For a promotion p is still PAWN, so the pawn returns to from while the promoted piece is
        // toggled off to below.
        pos.board[from] = uint8_t(p);
        // Zero when nothing was taken. An en-passant capture also carries no captured type, as its
        // victim stood on another square and is put back further down.
        pos.board[to] = uint8_t(x);
        if (x) {
            // XOR undoes the identical XOR of make_impl, so this holds only if m is the very move
            // last made on this position.
            pos.pieces[Them][x] ^= to_bb;
            pos.pieces[Them][0] ^= to_bb;
            if constexpr (Material) pos.material[Them] += PIECE_VALUES[x];
        }
        pos.pieces[Us][0] ^= from_bb | to_bb;
        if (p == PAWN) {
            pos.pieces[Us][PAWN] ^= from_bb;
            if (q) {
                pos.pieces[Us][q] ^= to_bb;
                if constexpr (Material) pos.material[Us] += PIECE_VALUES[PAWN] - PIECE_VALUES[q];
            } else {
                pos.pieces[Us][PAWN] ^= to_bb;
                // This is why the old en-passant square has to be restored first: the move word
                // has no en-passant capture flag, and only this comparison tells that a pawn must
                // come back.
                if (to == pos.ep_square) {
                    const int cap = to - FWD;
                    pos.pieces[Them][PAWN] ^= square_bb(cap);
                    pos.pieces[Them][0] ^= square_bb(cap);
                    pos.board[cap] = PAWN;
                    if constexpr (Material) pos.material[Them] += PIECE_VALUES[PAWN];
                }
            }
        } else {
            pos.pieces[Us][p] ^= from_bb | to_bb;
            if (p == KING) pos.king_square[Us] = int8_t(from);
        }
    } else if (m != NULL_MOVE) {
        const int side = castling_side(m);
        // The same helper as for castling, with origins and destinations exchanged. Material does
        // not change, so the Material flag plays no part here.
        move_castling_pieces<Us>(pos, CASTLE_KING_TO[Us][side], CASTLE_ROOK_TO[Us][side],
                                 pos.castle_squares[Us][KING_START], pos.castle_squares[Us][side]);
    }
    pos.occupied = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
    pos.side = Us;
}

// Plays m for colour Us. Full: everything (keys, material, piece-square sums,
// clocks, an undo record); otherwise the board alone (pieces, board array,
// king squares, rights, en-passant square, side, check flag), with what it
// changes besides the pieces saved in board_undo.
template <int Us, bool Full>
void make_impl(Position& pos, Move m, BoardUndo& board_undo) {
    constexpr int Them = Us ^ 1;
    constexpr int FWD = pawn_push(Us);

    uint64_t h = 0, pk = 0;
    const int old_ep = pos.ep_square;
    if constexpr (Full) {
        // The record is filled before anything changes. Material is not in it, because
        // unmake_pieces works it back from the move.
        UndoRecord& u = pos.undo_stack[pos.undo_count];
        u.move = m;
        u.hash_key = pos.hash_key;
        u.pawn_key = pos.pawn_key;
        u.posq[0] = pos.posq[0];
        u.posq[1] = pos.posq[1];
        u.halfmove_count = pos.halfmove_count;
        u.ep_square = pos.ep_square;
        u.castling_info = pos.castling_info;
        u.in_check = pos.in_check;

        // Takes out the key of the old rights; the key of the new ones goes in at the end. If the
        // rights did not change, the two cancel.
        h = pos.hash_key ^ castle_keys[pos.castling_info];
        pk = pos.pawn_key;
        pos.undo_count++;
        // Counted up for every move, then set to zero below by a capture or a pawn move.
        pos.halfmove_count++;
        // Us is 0 or 1, so the number grows only after moves of the colour numbered 1.
        pos.movenumber += Us;
        // One ep_key serves for all en-passant squares and is part of both keys, so an existing
        // square is toggled out of both here.
        if (old_ep != NO_SQUARE) {
            h ^= ep_key;
            pk ^= ep_key;
        }
    } else {
        board_undo.ep_square = pos.ep_square;
        board_undo.castling_info = pos.castling_info;
        board_undo.in_check = pos.in_check;
    }
    // An en-passant chance lasts one move: unless this move is a flagged double push, the square
    // is cleared, after a null move too.
    int new_ep = NO_SQUARE;

    if (!is_special(m)) {
        const int from = from_square(m), to = to_square(m);
        const int p = moving_piece(m), x = captured_piece(m), q = promotion_piece(m);
        const Bitboard from_bb = square_bb(from), to_bb = square_bb(to);
        pos.board[from] = 0;
        // For a promotion this writes a pawn, which the promotion branch replaces with q.
        pos.board[to] = uint8_t(p);

        if (x) {
            pos.pieces[Them][x] ^= to_bb;
            pos.pieces[Them][0] ^= to_bb;
            if constexpr (Full) {
                const uint64_t key = piece_key(Them, x, to);
                h ^= key;
                // The pawn key covers pawns only, so other captured types leave it alone.
                if (x == PAWN) pk ^= key;
                pos.posq[Them] -= PST[Them][x][to];
                pos.material[Them] -= PIECE_VALUES[x];
                pos.halfmove_count = 0;
            }
        }

        pos.pieces[Us][0] ^= from_bb | to_bb;
        if (p == PAWN) {
            pos.pieces[Us][PAWN] ^= from_bb;
            if constexpr (Full) {
                pos.halfmove_count = 0;
                const uint64_t from_key = piece_key(Us, PAWN, from);
                h ^= from_key;
                pk ^= from_key;
                pos.posq[Us] -= PST[Us][PAWN][from];
            }
            // A promoting pawn leaves pawn_key through its from square and nothing is added for
            // to, as the new piece is not a pawn.
            if (q) {
                pos.pieces[Us][q] ^= to_bb;
                pos.board[to] = uint8_t(q);
                if constexpr (Full) {
                    h ^= piece_key(Us, q, to);
                    pos.material[Us] += PIECE_VALUES[q] - PIECE_VALUES[PAWN];
                    pos.posq[Us] += PST[Us][q][to];
                }
            } else {
                pos.pieces[Us][PAWN] ^= to_bb;
                if constexpr (Full) {
                    const uint64_t to_key = piece_key(Us, PAWN, to);
                    h ^= to_key;
                    pk ^= to_key;
                    pos.posq[Us] += PST[Us][PAWN][to];
                }
                // Reaching the en-passant square with a pawn is proof of the capture: the square
                // lies right behind the enemy pawn that just advanced two ranks, so that pawn bars
                // a straight push and only a diagonal step gets there.
                if (to == old_ep) {
                    const int cap = to - FWD;
                    const Bitboard cap_bb = square_bb(cap);
                    pos.pieces[Them][PAWN] ^= cap_bb;
                    pos.pieces[Them][0] ^= cap_bb;
                    pos.board[cap] = 0;
                    if constexpr (Full) {
                        const uint64_t cap_key = piece_key(Them, PAWN, cap);
                        h ^= cap_key;
                        pk ^= cap_key;
                        pos.posq[Them] -= PST[Them][PAWN][cap];
                        pos.material[Them] -= PIECE_VALUES[PAWN];
                    }
                } else if (ep_available(m)) {
                    // The square passed over: a push from 12 to 28 with FWD 8 gives 20. It is set
                    // only when the move word is flagged, so a double push that allows no legal
                    // capture leaves the same keys as if no en-passant square existed.
                    new_ep = to - FWD;
                    if constexpr (Full) {
                        h ^= ep_key;
                        pk ^= ep_key;
                    }
                }
            }
        } else {
            pos.pieces[Us][p] ^= from_bb | to_bb;
            if constexpr (Full) {
                h ^= piece_key(Us, p, from) ^ piece_key(Us, p, to);
                pos.posq[Us] += PST[Us][p][to] - PST[Us][p][from];
            }
            if (p == KING) pos.king_square[Us] = int8_t(to);
        }
        // Reads only the castling squares and the move's fields, so it may run after the pieces
        // have moved. The old rights' key is already out of h.
        pos.castling_info = rights_after<Us>(pos, pos.castling_info, from, to, p, x);
    } else if (!Full || m != NULL_MOVE) {
        const int side = castling_side(m);
        const int k0 = pos.castle_squares[Us][KING_START], r0 = pos.castle_squares[Us][side];
        const int kt = CASTLE_KING_TO[Us][side], rt = CASTLE_ROOK_TO[Us][side];
        if constexpr (Full) {
            // Overlapping squares need no special case: if a piece already stands on its
            // destination, its two equal keys cancel, and so do its table values in the next line.
            h ^= piece_key(Us, KING, k0) ^ piece_key(Us, ROOK, r0) ^ piece_key(Us, KING, kt) ^ piece_key(Us, ROOK, rt);
            pos.posq[Us] += PST[Us][KING][kt] + PST[Us][ROOK][rt] - PST[Us][KING][k0] - PST[Us][ROOK][r0];
        }
        move_castling_pieces<Us>(pos, k0, r0, kt, rt);
        pos.castling_info &= ~BOTH_CASTLING_RIGHTS[Us];
    }

    if constexpr (Full) {
        pos.hash_key = h ^ side_key ^ castle_keys[pos.castling_info];
        pos.pawn_key = pk;
    }
    pos.occupied = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
    pos.ep_square = new_ep;
    pos.side = Them;
    // Comes last because it must see the finished board. It asks whether the mover now attacks the
    // other king, which is the check flag of the new side to move.
    pos.in_check = is_attacked(Us, pos.king_square[Them], pos);
}

// Us is the colour that made the move, not the side to move now. Keys, sums and clocks are copied
// back from the record; pieces and material are reversed from the move.
template <int Us>
void unmake_impl(Position& pos) {
    pos.movenumber -= Us;
    pos.undo_count--;
    const UndoRecord& r = pos.undo_stack[pos.undo_count];
    pos.hash_key = r.hash_key;
    pos.pawn_key = r.pawn_key;
    pos.posq[0] = r.posq[0];
    pos.posq[1] = r.posq[1];
    pos.halfmove_count = r.halfmove_count;
    // Must precede unmake_pieces, which recognises an en-passant capture by this square.
    pos.ep_square = r.ep_square;
    pos.castling_info = r.castling_info;
    pos.in_check = r.in_check;
    unmake_pieces<Us, true>(pos, r.move);
}


template <int Us>
void unmake_board_impl(Position& pos, Move m, const BoardUndo& u) {
    // Restored before the pieces for the same reason as in unmake_impl.
    pos.ep_square = u.ep_square;
    pos.castling_info = u.castling_info;
    pos.in_check = u.in_check;
    unmake_pieces<Us, false>(pos, m);
}

// make_impl's key arithmetic alone.
template <int Us>
ChildKeys keys_after_impl(const Position& pos, Move m) {
    // Each toggle here must match one in make_impl; a key term added to one and not the other
    // would make the predicted keys differ from the real ones.
    constexpr int Them = Us ^ 1;
    constexpr int FWD = pawn_push(Us);
    uint64_t h = pos.hash_key ^ castle_keys[pos.castling_info] ^ side_key;
    uint64_t pk = pos.pawn_key;
    int rights = pos.castling_info;
    if (pos.ep_square != NO_SQUARE) {
        h ^= ep_key;
        pk ^= ep_key;
    }
    if (!is_special(m)) {
        const int from = from_square(m), to = to_square(m);
        const int p = moving_piece(m), x = captured_piece(m), q = promotion_piece(m);
        if (x) h ^= piece_key(Them, x, to);
        if (x == PAWN) pk ^= piece_key(Them, PAWN, to);
        if (p == PAWN) {
            // Only h gets the promoted piece; pk receives the to square below, when the pawn
            // remains a pawn.
            h ^= piece_key(Us, PAWN, from) ^ piece_key(Us, q ? q : PAWN, to);
            pk ^= piece_key(Us, PAWN, from);
            if (!q) {
                pk ^= piece_key(Us, PAWN, to);
                // pos is unchanged here, so its en-passant square is still the one before m.
                if (to == pos.ep_square) {
                    h ^= piece_key(Them, PAWN, to - FWD);
                    pk ^= piece_key(Them, PAWN, to - FWD);
                } else if (ep_available(m)) {
                    h ^= ep_key;
                    pk ^= ep_key;
                }
            }
        } else {
            h ^= piece_key(Us, p, from) ^ piece_key(Us, p, to);
        }
        rights = rights_after<Us>(pos, rights, from, to, p, x);
    } else if (m != NULL_MOVE) {
        const int side = castling_side(m);
        const int k0 = pos.castle_squares[Us][KING_START], r0 = pos.castle_squares[Us][side];
        h ^= piece_key(Us, KING, k0) ^ piece_key(Us, ROOK, r0) ^ piece_key(Us, KING, CASTLE_KING_TO[Us][side]) ^
             piece_key(Us, ROOK, CASTLE_ROOK_TO[Us][side]);
        rights &= ~BOTH_CASTLING_RIGHTS[Us];
    }
    return {h ^ castle_keys[rights], pk};
}

}  // namespace

ChildKeys keys_after(const Position& pos, Move m) {
    return pos.side == WHITE ? keys_after_impl<WHITE>(pos, m) : keys_after_impl<BLACK>(pos, m);
}

void make_board_move(Position& pos, Move m, BoardUndo& undo) {
    if (pos.side == WHITE)
        make_impl<WHITE, false>(pos, m, undo);
    else
        make_impl<BLACK, false>(pos, m, undo);
}

void unmake_board_move(Position& pos, Move m, const BoardUndo& undo) {
    // The side to move has already passed to the opponent, so Black to move means that White's
    // move is taken back.
    if (pos.side == BLACK)
        unmake_board_impl<WHITE>(pos, m, undo);
    else
        unmake_board_impl<BLACK>(pos, m, undo);
}

void make_move(Position& pos, Move m) {
    // Only the board-only form writes to it; the full one records on the undo stack.
    BoardUndo unused;
    if (pos.side == WHITE)
        make_impl<WHITE, true>(pos, m, unused);
    else
        make_impl<BLACK, true>(pos, m, unused);
}

void unmake_move(Position& pos) {
    if (pos.side == WHITE)
        unmake_impl<BLACK>(pos);
    else
        unmake_impl<WHITE>(pos);
}
