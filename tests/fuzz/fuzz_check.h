// Invariants every position the engine holds must satisfy, checked by the
// fuzz targets; a broken one aborts with its name so the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/position.h"

// The do/while wrapper makes the macro a single statement, so it can stand unbraced between if and
// else. Unlike assert, it stays active when NDEBUG is defined.
#define FUZZ_REQUIRE(cond)                                                          \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

// Bitboards, type array, kings, derived sums and both keys agree with one another.
inline void check_position(const Position& pos) {
    for (int c = WHITE; c <= BLACK; ++c) {
        Bitboard all = 0;
        for (int t = PAWN; t <= KING; ++t) {
            // Here all holds the types visited so far, so an overlap means one square carries two
            // piece types of the same colour.
            FUZZ_REQUIRE((all & pos.pieces[c][t]) == 0);
            all |= pos.pieces[c][t];
        }
        FUZZ_REQUIRE(all == pos.pieces[c][0]);
        // Checked before lsb_index, which needs a set bit to give a meaningful square.
        FUZZ_REQUIRE(popcount(pos.pieces[c][KING]) == 1);
        FUZZ_REQUIRE(pos.king_square[c] == lsb_index(pos.pieces[c][KING]));
        FUZZ_REQUIRE((pos.pieces[c][PAWN] & (RANK_1_BB | RANK_8_BB)) == 0);
        // Material, piece-square sums and, further down, both keys are recomputed from the pieces,
        // so a stored value that drifted during make or unmake shows up.
        FUZZ_REQUIRE(pos.material[c] == compute_material(pos, c));
        FUZZ_REQUIRE(pos.posq[c] == compute_posq(pos, c));
    }
    FUZZ_REQUIRE((pos.pieces[WHITE][0] & pos.pieces[BLACK][0]) == 0);
    FUZZ_REQUIRE(pos.occupied == (pos.pieces[WHITE][0] | pos.pieces[BLACK][0]));
    for (int s = 0; s < 64; ++s) {
        // The board array stores the type without its colour. The checks above leave at most one
        // match per square, so the loop order does not matter.
        int expected = NONE;
        for (int c = WHITE; c <= BLACK; ++c)
            for (int t = PAWN; t <= KING; ++t)
                if (has_square(pos.pieces[c][t], s)) expected = t;
        FUZZ_REQUIRE(pos.board[s] == expected);
    }
    FUZZ_REQUIRE(pos.side == WHITE || pos.side == BLACK);
    FUZZ_REQUIRE(pos.hash_key == compute_hash_key(pos));
    FUZZ_REQUIRE(pos.pawn_key == compute_pawn_key(pos));
    // The side that just moved may not have left its king attacked.
    FUZZ_REQUIRE(!attackers_to(pos.side, pos.king_square[other(pos.side)], pos));
    // Both sides are reduced to bool because only whether there is a check has to agree, not how
    // it is represented.
    FUZZ_REQUIRE(bool(pos.in_check) == bool(attackers_to(other(pos.side), pos.king_square[pos.side], pos)));
    // Ranks count from 0: with White to move the target lies on rank 6 (index 5), such as c6; with
    // Black to move on rank 3 (index 2), such as a3.
    FUZZ_REQUIRE(pos.ep_square == NO_SQUARE || rank_of(pos.ep_square) == (pos.side == WHITE ? 5 : 2));
    // Staying strictly below the capacity keeps undo_count a valid index for the next record.
    FUZZ_REQUIRE(pos.undo_count >= 0 && pos.undo_count < UNDO_CAPACITY);
    FUZZ_REQUIRE((pos.castling_info & ~15) == 0);
}

// The position as far as it can be observed: every field and the live part
// of the undo stack (records above undo_count are scratch).
inline bool same_position(const Position& a, const Position& b) {
    // Compared field by field, since a memcmp of the whole struct would also see padding and the
    // stale record that a make and unmake leaves behind.
    if (std::memcmp(a.pieces, b.pieces, sizeof a.pieces) != 0 || a.occupied != b.occupied ||
        a.hash_key != b.hash_key || a.pawn_key != b.pawn_key || std::memcmp(a.board, b.board, sizeof a.board) != 0 ||
        std::memcmp(a.king_square, b.king_square, sizeof a.king_square) != 0 ||
        std::memcmp(a.castle_squares, b.castle_squares, sizeof a.castle_squares) != 0 || a.in_check != b.in_check ||
        a.material[0] != b.material[0] || a.material[1] != b.material[1] || a.posq[0] != b.posq[0] ||
        a.posq[1] != b.posq[1] || a.side != b.side || a.ep_square != b.ep_square ||
        a.castling_info != b.castling_info || a.halfmove_count != b.halfmove_count ||
        a.undo_count != b.undo_count || a.movenumber != b.movenumber)
        return false;
    // The counts were found equal above, so one bound serves both stacks.
    for (int i = 0; i < a.undo_count; ++i) {
        const UndoRecord &x = a.undo_stack[i], &y = b.undo_stack[i];
        if (x.move != y.move || x.hash_key != y.hash_key || x.pawn_key != y.pawn_key || x.posq[0] != y.posq[0] ||
            x.posq[1] != y.posq[1] || x.halfmove_count != y.halfmove_count || x.ep_square != y.ep_square ||
            x.castling_info != y.castling_info || x.in_check != y.in_check)
            return false;
    }
    return true;
}
