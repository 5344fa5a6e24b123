// Position set-up, and the sums and keys computed from scratch (the piece-square
// tables are in pst.h).
#include "board/position.h"

#include "board/attacks.h"
#include "core/zobrist.h"

namespace {

// Every record back to its empty state.
void reset_undo_stack(Position& pos) {
    // The whole array is reset, not just the first undo_count entries. The en-passant field takes
    // NO_SQUARE because 0 is a real square, a1.
    for (UndoRecord& u : pos.undo_stack) u = UndoRecord{0, 0, 0, {0, 0}, 0, NO_SQUARE, 0, 0};
}

// Keys and incremental sums from scratch, in the set-up order.
void compute_sums_and_keys(Position& pos) {
    // The hash key reads the piece sets, castling_info, ep_square and side, so callers must have
    // settled all of these first.
    pos.hash_key = compute_hash_key(pos);
    pos.pawn_key = compute_pawn_key(pos);
    pos.material[WHITE] = compute_material(pos, WHITE);
    pos.material[BLACK] = compute_material(pos, BLACK);
    pos.posq[WHITE] = compute_posq(pos, WHITE);
    pos.posq[BLACK] = compute_posq(pos, BLACK);
}

}  // namespace

void set_start_position(Position& pos) {
    static const uint8_t BACK_RANK[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    // The sets must start empty because the loop below adds back-rank pieces with |=. ROOK comes
    // up at files 0 and 7, so the second pass adds h1 to the a1 already there.
    for (int s = 0; s < 64; ++s) pos.board[s] = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t) pos.pieces[c][t] = 0;
    for (int f = 0; f < 8; ++f) {
        int t = BACK_RANK[f];
        pos.board[make_square(f, 0)] = pos.board[make_square(f, 7)] = uint8_t(t);
        pos.board[make_square(f, 1)] = pos.board[make_square(f, 6)] = PAWN;
        pos.pieces[WHITE][t] |= square_bb(make_square(f, 0));
        pos.pieces[BLACK][t] |= square_bb(make_square(f, 7));
    }
    pos.pieces[WHITE][PAWN] = rank_bb(1);
    pos.pieces[BLACK][PAWN] = rank_bb(6);
    pos.pieces[WHITE][0] = rank_bb(0) | rank_bb(1);
    pos.pieces[BLACK][0] = rank_bb(6) | rank_bb(7);
    pos.occupied = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];

    // All four castling rights are held: their bits together make 15.
    pos.castling_info = 15;
    pos.ep_square = NO_SQUARE;
    pos.halfmove_count = 0;
    pos.undo_count = 0;
    pos.movenumber = 1;
    pos.side = WHITE;
    pos.in_check = 0;
    pos.king_square[WHITE] = E1;
    pos.king_square[BLACK] = E8;
    pos.castle_squares[WHITE][KING_SIDE] = H1;
    pos.castle_squares[WHITE][QUEEN_SIDE] = A1;
    pos.castle_squares[WHITE][KING_START] = E1;
    pos.castle_squares[BLACK][KING_SIDE] = H8;
    pos.castle_squares[BLACK][QUEEN_SIDE] = A8;
    pos.castle_squares[BLACK][KING_START] = E8;
    compute_sums_and_keys(pos);
    reset_undo_stack(pos);
}

// XORs one key per fact about the position, so the order of the pieces does not matter. Types
// start at PAWN because entry 0 is the union of the others. One ep_key serves whichever en-passant
// square is set, and White to move adds nothing.
uint64_t compute_hash_key(const Position& pos) {
    uint64_t key = castle_keys[pos.castling_info];
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= KING; ++t)
            for (Bitboard b = pos.pieces[c][t]; b;) key ^= piece_key(c, t, pop_lsb(b));
    if (pos.ep_square != NO_SQUARE) key ^= ep_key;
    if (pos.side == BLACK) key ^= side_key;
    return key;
}

// Leaves out side to move and castling rights, so positions with the same pawns and en-passant
// state share a key. It is 0 with no pawns and no en-passant square.
uint64_t compute_pawn_key(const Position& pos) {
    uint64_t key = 0;
    for (int c = 0; c < 2; ++c)
        for (Bitboard b = pos.pieces[c][PAWN]; b;) key ^= piece_key(c, PAWN, pop_lsb(b));
    if (pos.ep_square != NO_SQUARE) key ^= ep_key;
    return key;
}

// In the start position each side has 8*100 + 2*310 + 2*315 + 2*520 + 950 = 4040.
int32_t compute_material(const Position& pos, int color) {
    int32_t sum = 0;
    for (int t = PAWN; t <= QUEEN; ++t) sum += PIECE_VALUES[t] * popcount(pos.pieces[color][t]);
    return sum;
}

// Unlike the material sum, this one includes the king.
int32_t compute_posq(const Position& pos, int color) {
    int32_t sum = 0;
    for (int t = PAWN; t <= KING; ++t)
        for (Bitboard b = pos.pieces[color][t]; b;) sum += PST[color][t][pop_lsb(b)];
    return sum;
}

// Leaves king_square, side, in_check, the keys and posq untouched; the FEN reader and
// finish_position fill them in.
void clear_position(Position& pos) {
    pos.movenumber = 1;
    pos.material[WHITE] = pos.material[BLACK] = 0;
    for (int c = 0; c < 2; ++c) {
        for (int t = 0; t < 7; ++t) pos.pieces[c][t] = 0;
        // The FEN reader relies on NO_SQUARE to spot a colour's first back-rank rook, which it
        // enters for both sides. With rooks on a1 and h1, a1 fills both entries and h1 then
        // replaces the king-side one.
        for (int i = 0; i < 3; ++i) pos.castle_squares[c][i] = NO_SQUARE;
    }
    pos.occupied = 0;
    pos.ep_square = NO_SQUARE;
    pos.castling_info = 0;
    pos.undo_count = 0;
    pos.halfmove_count = 0;
    for (uint8_t& t : pos.board) t = 0;
}

void finish_position(Position& pos) {
    pos.occupied = pos.pieces[WHITE][0] | pos.pieces[BLACK][0];
    reset_undo_stack(pos);
    // Slider attacks depend on occupied, so it has to be rebuilt before this test.
    pos.in_check = attackers_to(other(pos.side), pos.king_square[pos.side], pos) != 0;
    if (!(pos.castling_info & WHITE_OO)) pos.castle_squares[WHITE][KING_SIDE] = NO_SQUARE;
    if (!(pos.castling_info & WHITE_OOO)) pos.castle_squares[WHITE][QUEEN_SIDE] = NO_SQUARE;
    if (!(pos.castling_info & BLACK_OO)) pos.castle_squares[BLACK][KING_SIDE] = NO_SQUARE;
    if (!(pos.castling_info & BLACK_OOO)) pos.castle_squares[BLACK][QUEEN_SIDE] = NO_SQUARE;
    compute_sums_and_keys(pos);
}

// The newest keep records slide down to the bottom of the stack, so the
// repetition test still sees the recent history and the stack has room again.
void compact_history(Position& pos, int keep) {
    if (keep < 0) keep = 0;
    if (keep >= pos.undo_count) return;
    int first = pos.undo_count - keep;
    // Copying upwards is correct even when the ranges overlap, since first is above 0 and each
    // record is read before its slot is overwritten. With undo_count 1000 and keep 100, records
    // 900 to 999 move to 0 to 99.
    for (int i = 0; i < keep; ++i) pos.undo_stack[i] = pos.undo_stack[first + i];
    pos.undo_count = keep;
}
