// Make/unmake: every field restored by unmake, every incremental sum equal to
// its from-scratch value after make, the board-only move and the predicted
// keys agreeing with the full move, and the leaf counter agreeing with the
// generator, over whole trees of tricky positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "core/zobrist.h"
#include "move_test_util.h"
#include "moves/makemove.h"

namespace {

// The first field that differs between two positions (undo records above
// undo_count excepted), or "" when none does.
std::string first_difference(const Position& a, const Position& b) {
    // Comparing field by field leaves struct padding out of the result and gives the failure
    // message a name. The order decides which name is reported: when several fields differ, only
    // the earliest in this list appears.
    if (std::memcmp(a.pieces, b.pieces, sizeof a.pieces)) return "pieces";
    if (a.occupied != b.occupied) return "occupied";
    if (a.hash_key != b.hash_key) return "hash_key";
    if (a.pawn_key != b.pawn_key) return "pawn_key";
    if (std::memcmp(a.board, b.board, sizeof a.board)) return "board";
    if (std::memcmp(a.king_square, b.king_square, sizeof a.king_square)) return "king_square";
    if (std::memcmp(a.castle_squares, b.castle_squares, sizeof a.castle_squares)) return "castle_squares";
    if (a.in_check != b.in_check) return "in_check";
    if (a.material[0] != b.material[0] || a.material[1] != b.material[1]) return "material";
    if (a.posq[0] != b.posq[0] || a.posq[1] != b.posq[1]) return "posq";
    if (a.side != b.side) return "side";
    if (a.ep_square != b.ep_square) return "ep_square";
    if (a.castling_info != b.castling_info) return "castling_info";
    if (a.halfmove_count != b.halfmove_count) return "halfmove_count";
    if (a.undo_count != b.undo_count) return "undo_count";
    if (a.movenumber != b.movenumber) return "movenumber";
    return "";
}

// The derived fields that disagree with the rest of the position, or "".
std::string inconsistency(const Position& pos) {
    // Both keys are updated incrementally by the move code, so the full recomputation here is the
    // reference they are held to.
    if (pos.hash_key != compute_hash_key(pos)) return "hash_key";
    if (pos.pawn_key != compute_pawn_key(pos)) return "pawn_key";
    for (int c = 0; c < 2; ++c) {
        if (pos.material[c] != compute_material(pos, c)) return "material";
        if (pos.posq[c] != compute_posq(pos, c)) return "posq";
        Bitboard all = 0;
        // Slot 0 of a colour holds the union of its six piece types. The loop relies on PAWN to
        // KING being consecutive values.
        for (int t = PAWN; t <= KING; ++t) all |= pos.pieces[c][t];
        if (all != pos.pieces[c][0]) return "pieces union";
        // Equality with a one-square board also proves that the colour has exactly one king.
        if (pos.pieces[c][KING] != square_bb(pos.king_square[c])) return "king_square";
    }
    if (pos.occupied != (pos.pieces[0][0] | pos.pieces[1][0])) return "occupied";
    for (int s = 0; s < 64; ++s) {
        // A filled square must lie in the bitboard of its own type and colour, and an empty one
        // must be absent from occupied. The second half catches a piece that the bitboards hold
        // but the board array lost.
        const bool agrees = pos.board[s] ? has_square(pos.pieces[color_on(pos, s)][pos.board[s]], s)
                                         : !has_square(pos.occupied, s);
        if (!agrees) return "board";
    }
    // in_check describes the side to move, so after a move it tells whether the opponent of the
    // mover stands in check.
    if (pos.in_check != (attackers_to(other(pos.side), pos.king_square[pos.side], pos) != 0)) return "in_check";
    return "";
}

// What the generator reads of a position, as make_board_move leaves it.
struct BoardState {
    // Keys, material, posq and the move counters are absent, so nothing is asked of them while a
    // board-only move is in place. After its unmake, first_difference does compare them.
    Bitboard pieces[2][7];
    Bitboard occupied;
    uint8_t board[64];
    int8_t king_square[2];
    int32_t castling_info, ep_square, side;
    uint8_t in_check;
};

// Takes a copy, because walk unmakes the board-only move before the full move exists to compare it
// with.
BoardState board_state(const Position& pos) {
    BoardState b;
    std::memcpy(b.pieces, pos.pieces, sizeof b.pieces);
    b.occupied = pos.occupied;
    std::memcpy(b.board, pos.board, sizeof b.board);
    std::memcpy(b.king_square, pos.king_square, sizeof b.king_square);
    b.castling_info = pos.castling_info;
    b.ep_square = pos.ep_square;
    b.side = pos.side;
    b.in_check = pos.in_check;
    return b;
}

// The first field of the board state that differs, or "".
std::string board_difference(const BoardState& a, const BoardState& b) {
    if (std::memcmp(a.pieces, b.pieces, sizeof a.pieces)) return "pieces";
    if (a.occupied != b.occupied) return "occupied";
    if (std::memcmp(a.board, b.board, sizeof a.board)) return "board";
    if (std::memcmp(a.king_square, b.king_square, sizeof a.king_square)) return "king_square";
    if (a.castling_info != b.castling_info) return "castling_info";
    if (a.ep_square != b.ep_square) return "ep_square";
    if (a.side != b.side) return "side";
    if (a.in_check != b.in_check) return "in_check";
    return "";
}

// Walks every move to the given depth; false (after reporting) on the first fault.
// Each move is also made on the board alone first: that must leave what the
// full move leaves for the generator, and its unmake must restore everything.
bool walk(Position& pos, int depth, std::string& path) {
    // The list works in this array, and each level of the recursion has its own, so deeper calls
    // cannot overwrite the moves of this one.
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    // This check comes before the depth test so that leaf positions are counted too: a walk of
    // depth 3 also checks the positions three plies down.
    if (count_legal_moves(pos) != list.count) {
        ADD_FAILURE() << "count_legal_moves differs from generation after" << path;
        return false;
    }
    if (depth == 0) return true;
    // One slot per remaining depth is enough, since only one call per depth is active at a time.
    // Being static, the snapshots take no stack. A walk may start at depth 7 at most; depth 0
    // returns before using a slot.
    static Position before[8];
    std::memcpy(&before[depth], &pos, sizeof(Position));
    // The extra element is room for the null move, added after the generated ones.
    Move moves[MAX_MOVES + 1];
    int n = 0;
    for (const MoveEntry* e = list.begin; e != list.end; ++e) moves[n++] = e->move;
    // Passing while in check would leave the king to be captured, so the null move is tried only
    // out of check.
    if (!pos.in_check) moves[n++] = NULL_MOVE;
    for (int i = 0; i < n; ++i) {
        char text[8];
        // The text has to be written before the move is made, while pos still shows the position
        // the move belongs to.
        move_to_text(text, moves[i], pos, 2);
        const size_t length = path.size();
        path += ' ';
        path += moves[i] ? text : "null";
        BoardState board_only{};
        if (moves[i]) {
            // The null move skips this block: only make_move is tested with it.
            BoardUndo undo;
            make_board_move(pos, moves[i], undo);
            // The state must be saved between make and unmake. It is compared further down, once
            // make_move has played the same move.
            board_only = board_state(pos);
            unmake_board_move(pos, moves[i], undo);
            const std::string changed = first_difference(before[depth], pos);
            if (!changed.empty()) {
                ADD_FAILURE() << changed << " not restored by unmake_board_move of" << path;
                return false;
            }
        }
        // The prediction needs the position before the move, so it must precede make_move. Null
        // moves are predicted as well.
        const ChildKeys predicted = keys_after(pos, moves[i]);
        make_move(pos, moves[i]);
        if (pos.hash_key != predicted.hash_key || pos.pawn_key != predicted.pawn_key) {
            ADD_FAILURE() << "keys_after differs from the keys make_move leaves after" << path;
            return false;
        }
        if (moves[i]) {
            // The two ways of making a move are independent paths to one board. A difference here
            // would make the generator see different positions depending on which was used.
            const std::string differs = board_difference(board_only, board_state(pos));
            if (!differs.empty()) {
                ADD_FAILURE() << differs << " after make_board_move differs from make_move for" << path;
                return false;
            }
        }
        // Run after every make, null moves included, so a wrong incremental update is reported at
        // the move that caused it and not plies later.
        const std::string bad = inconsistency(pos);
        if (!bad.empty()) {
            ADD_FAILURE() << bad << " wrong after" << path;
            return false;
        }
        // Null moves are checked for one ply but not searched below. A failure returns at once
        // with the moves still made, so neither pos nor path is usable after walk returns false.
        if (moves[i] && !walk(pos, depth - 1, path)) return false;
        // No move is passed: the position takes back its latest one. That is this level's move,
        // because a successful deeper walk has unmade all of its own.
        unmake_move(pos);
        const std::string changed = first_difference(before[depth], pos);
        if (!changed.empty()) {
            ADD_FAILURE() << changed << " not restored by unmake of" << path;
            return false;
        }
        // Cuts the path back to the moves leading to this node, ready for the next sibling.
        path.resize(length);
    }
    return true;
}

struct WalkCase {
    const char* fen;
    // In plies. It must stay below 8, the number of snapshots walk keeps.
    int depth;
};

class MakeUnmakeWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(MakeUnmakeWalk, FieldsExactThroughTheTree) {
    Position pos = fixture_position(GetParam().fen);
    std::string path;
    // Each move is appended with a leading space, so an empty path means that the starting
    // position itself failed.
    EXPECT_TRUE(walk(pos, GetParam().depth, path)) << GetParam().fen;
}

// The positions gather the moves that touch several fields at once: castling from usual and
// unusual king and rook squares, promotions that capture a corner rook (b7a8 in the second), en
// passant set up by a double step or already in the FEN, and discovered checks, as by the e4
// knight in the last.
INSTANTIATE_TEST_SUITE_P(
    Tricky, MakeUnmakeWalk,
    testing::Values(WalkCase{"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
                    WalkCase{"r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq - 0 1", 3},
                    WalkCase{"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
                    WalkCase{"rnbqkb1r/1p1ppp1p/7n/p1p5/Q3Pp1P/P1P3P1/1P1P4/RNB1KBNR b KQkq e3 0 7", 3},
                    WalkCase{"8/8/8/5k2/3p4/2N5/4P3/4K3 w - - 0 1", 4},
                    WalkCase{"8/6k1/8/8/3p4/8/2P1P3/B3K3 w - - 0 1", 4},
                    WalkCase{"2rk3r/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBhc - 0 1", 3},
                    WalkCase{"3rkr2/3ppp2/8/8/8/8/3PPP2/3RKR2 w FDfd - 0 1", 3},
                    WalkCase{"rk5r/8/8/7b/8/8/8/RK5R w HAha - 0 1", 3},
                    WalkCase{"1r4kr/8/b7/8/8/8/8/1R4KR w HBhb - 0 1", 3},
                    WalkCase{"4k3/2b5/8/r7/4N3/8/8/4R1K1 w - - 0 1", 3}));

struct AfterMoveCase {
    const char* fen;
    const char* move;
    // One bit per right, as the cases show: 1 and 2 are White's king and queen side, 4 and 8
    // Black's. After h1h8 both the moved rook and the taken one lose theirs, leaving 15 - 1 - 4 =
    // 10.
    int castling_info;
    // Back to 0 after a capture or pawn move, otherwise one more than before (3 becomes 4 after
    // a1b1).
    int halfmove_count;
    // Grows only after Black's move: 9 stays 9 after b7b8n but becomes 10 after d2d1q.
    int movenumber;
    // A capture leaves it at 0, since the taken piece comes off the other side's sum. A promotion
    // adds the new piece and removes the pawn.
    int material_change;  // of the mover
};

class AfterMove : public testing::TestWithParam<AfterMoveCase> {};

TEST_P(AfterMove, RightsClocksAndMaterial) {
    const AfterMoveCase& c = GetParam();
    Position pos = fixture_position(c.fen);
    // Saved now because make_move passes the turn, after which pos.side names the opponent.
    const int mover = pos.side;
    const int material = pos.material[mover];
    const Move m = find_move(pos, c.move);
    // Stops before make_move, which would take 0 as a null move.
    ASSERT_NE(m, 0u) << c.move;
    make_move(pos, m);
    EXPECT_EQ(pos.castling_info, c.castling_info);
    EXPECT_EQ(pos.halfmove_count, c.halfmove_count);
    EXPECT_EQ(pos.movenumber, c.movenumber);
    EXPECT_EQ(pos.material[mover] - material, c.material_change);
    unmake_move(pos);
    EXPECT_EQ(pos.material[mover], material);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterMove,
    testing::Values(
        // Taking the h8 rook costs black only its king side right.
        AfterMoveCase{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "h1h8", 15 & ~1 & ~4, 0, 1, 0},
        AfterMoveCase{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "a1b1", 15 & ~2, 4, 1, 0},
        AfterMoveCase{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "e1g1", 12, 4, 1, 0},
        AfterMoveCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 1", "e8c8", 3, 4, 2, 0},
        AfterMoveCase{"4k3/1P6/8/8/8/8/8/4K3 w - - 7 9", "b7b8n", 0, 0, 9, 210},
        AfterMoveCase{"4k3/8/8/8/8/8/3p4/7K b - - 7 9", "d2d1q", 0, 0, 10, 850}));

TEST(MakeMove, EnPassantSquareOnlyWithTheFlag) {
    Position pos = fixture_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const uint64_t pawn_key = pos.pawn_key;
    // No black pawn can take on e3, so the generator leaves the flag off and no en-passant square
    // is set.
    make_move(pos, find_move(pos, "e2e4"));
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
    EXPECT_EQ(pos.pawn_key, compute_pawn_key(pos));
    unmake_move(pos);
    EXPECT_EQ(pos.pawn_key, pawn_key);
    // The same advance with the flag sets e3 and the ep key enters both keys.
    make_move(pos, make_move_word(E2, E4, PAWN, 0, 0) | EP_AVAILABLE);
    EXPECT_EQ(pos.ep_square, E3);
    const uint64_t hash_with = pos.hash_key, pawn_with = pos.pawn_key;
    unmake_move(pos);
    // The same move without the flag is the baseline. XOR cancels everything the two keys share,
    // leaving just the en-passant key.
    make_move(pos, make_move_word(E2, E4, PAWN, 0, 0));
    EXPECT_EQ(hash_with ^ pos.hash_key, ep_key);
    EXPECT_EQ(pawn_with ^ pos.pawn_key, ep_key);
}

TEST(MakeMove, DiscoveredCheckSetsInCheck) {
    // Moving the knight off the e-file uncovers the rook.
    Position pos = fixture_position("4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1");
    make_move(pos, find_move(pos, "e2c3"));
    // Black is to move now, so the flag speaks of the e8 king. From c3 the knight does not attack
    // e8; the check is the rook's alone.
    EXPECT_TRUE(pos.in_check);
}

}  // namespace
