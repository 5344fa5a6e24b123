// Legal move generation. Pins, checks, king safety, castling and en passant
// are folded into the target masks, so every emitted move is legal. The
// emission order is fixed: pieces by ascending origin, destinations ascending.
// count_legal_moves gives the same number without emitting, by set arithmetic.
#include "moves/movegen.h"

#include "board/attacks.h"
#include "moves/makemove.h"

namespace {

// Pin step by line for white; black steps are the negatives.
constexpr int PIN_STEP[4] = {1, 8, 7, 9};

constexpr Bitboard promotion_rank(int us) { return us == WHITE ? RANK_8_BB : RANK_1_BB; }
constexpr Bitboard start_rank(int us) { return us == WHITE ? rank_bb(1) : rank_bb(6); }
constexpr Bitboard double_push_rank(int us) { return us == WHITE ? rank_bb(3) : rank_bb(4); }

// Squares of a rank from a (exclusive) to b (inclusive); empty when a == b.
inline Bitboard rank_span(int a, int b) {
    if (a == b) return 0;
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    return ((square_bb(hi) << 1) - square_bb(lo)) & ~square_bb(a);
}

// Squares reached by a slider of type t on s.
inline Bitboard slider_targets(int t, int s, Bitboard occ) {
    switch (t) {
        case BISHOP: return bishop_attacks(s, occ);
        case ROOK: return rook_attacks(s, occ);
        default: return queen_attacks(s, occ);
    }
}
// A pinned slider keeps to its pin line l: nothing when its type cannot
// move along that line.
inline Bitboard pinned_slider_targets(int t, int s, int l, Bitboard occ) {
    if ((t == BISHOP && !is_diagonal(l)) || (t == ROOK && is_diagonal(l))) return 0;
    return line_attack(s, l, occ);
}

inline void emit(MoveList& list, Move m) {
    list.end->move = m;
    ++list.end;
}
// The four promotions, queen first, knight last.
inline void emit_promotions(MoveList& list, int from, int to, int captured) {
    for (int q = QUEEN; q >= KNIGHT; --q) emit(list, make_move_word(from, to, PAWN, captured, q));
}

template <int Us>
struct Generator {
    static constexpr int Them = Us ^ 1;
    static constexpr int FWD = pawn_push(Us);
    static constexpr int sign = Us == WHITE ? 1 : -1;

    static int pin_step(int l) { return sign * PIN_STEP[l]; }

    // Step 1 of the normal sequence: pawn captures, en passant included.
    static void pawn_captures(MoveList& list, const Position& pos, int k) {
        const Bitboard enemy = pos.pieces[Them][0];
        const Bitboard ep_bb = pos.ep_square != NO_SQUARE ? square_bb(pos.ep_square) : 0;
        Bitboard pawns = pos.pieces[Us][PAWN];
        while (pawns) {
            const int s = pop_lsb(pawns);
            Bitboard targets = pawn_attacks[s][Us] & (enemy | ep_bb);
            if (has_square(list.pinned, s)) {
                const int t = s + pin_step(direction_table[s][k]);
                targets &= (t >= 0 && t < 64) ? square_bb(t) : 0;
            }
            while (targets) {
                const int t = pop_lsb(targets);
                if (square_bb(t) & promotion_rank(Us))
                    emit_promotions(list, s, t, pos.board[t]);
                else
                    emit(list, make_move_word(s, t, PAWN, pos.board[t], 0));
            }
        }
    }

    // Moves of one kind of piece onto target squares in mask (enemy pieces
    // for captures, empty squares for quiet moves).
    static void knight_moves(MoveList& list, const Position& pos, Bitboard mask) {
        Bitboard knights = pos.pieces[Us][KNIGHT] & ~list.pinned;
        while (knights) {
            const int s = pop_lsb(knights);
            Bitboard targets = knight_attacks[s] & mask;
            while (targets) {
                const int t = pop_lsb(targets);
                emit(list, make_move_word(s, t, KNIGHT, pos.board[t], 0));
            }
        }
    }
    template <int T>
    static void slider_moves(MoveList& list, const Position& pos, int k, Bitboard mask) {
        const Bitboard occ = pos.occupied;
        Bitboard pieces = pos.pieces[Us][T];
        while (pieces) {
            const int s = pop_lsb(pieces);
            Bitboard targets = has_square(list.pinned, s) ? pinned_slider_targets(T, s, direction_table[s][k], occ)
                                                          : slider_targets(T, s, occ);
            targets &= mask;
            while (targets) {
                const int t = pop_lsb(targets);
                emit(list, make_move_word(s, t, T, pos.board[t], 0));
            }
        }
    }

    // King captures of enemy pieces onto unattacked squares (king removed).
    static void king_captures(MoveList& list, const Position& pos, int k) {
        const Bitboard occ = pos.occupied & ~square_bb(k);
        Bitboard targets = king_attacks[k] & pos.pieces[Them][0];
        while (targets) {
            const int t = pop_lsb(targets);
            if (!is_attacked(Them, t, pos, occ)) emit(list, make_move_word(k, t, KING, pos.board[t], 0));
        }
    }

    static void push_double(MoveList& list, const Position& pos, int s) {
        Move m = make_move_word(s, s + 2 * FWD, PAWN, 0, 0);
        if (ep_capture_available(pos, s + FWD, Us)) m |= EP_AVAILABLE;
        emit(list, m);
    }

    static void pawn_pushes(MoveList& list, const Position& pos, int k) {
        const Bitboard occ = pos.occupied;
        Bitboard pawns = pos.pieces[Us][PAWN];
        while (pawns) {
            const int s = pop_lsb(pawns);
            const int t = s + FWD;
            if (has_square(occ, t)) continue;
            if (has_square(list.pinned, s) && direction_table[s][k] != LINE_FILE) continue;
            if (square_bb(t) & promotion_rank(Us)) {
                emit_promotions(list, s, t, 0);
                continue;
            }
            emit(list, make_move_word(s, t, PAWN, 0, 0));
            if ((square_bb(s) & start_rank(Us)) && !has_square(occ, t + FWD)) push_double(list, pos, s);
        }
    }

    // Castling (only from the king's start square and out of check), then
    // the quiet king moves.
    static void king_moves(MoveList& list, const Position& pos, int k) {
        if (!pos.in_check && k == pos.castle_squares[Us][KING_START]) {
            castle(list, pos, k, KING_SIDE);
            castle(list, pos, k, QUEEN_SIDE);
        }
        const Bitboard occ = pos.occupied & ~square_bb(k);
        Bitboard targets = king_attacks[k] & ~pos.occupied;
        while (targets) {
            const int t = pop_lsb(targets);
            if (!is_attacked(Them, t, pos, occ)) emit(list, make_move_word(k, t, KING, 0, 0));
        }
    }

    // Whether castling on one side (KING_SIDE, QUEEN_SIDE) is possible:
    // free paths for rook and king, and no attacked square on the king's way
    // including its destination, even when the king stays where it is.
    static bool can_castle(const Position& pos, int k, int side) {
        const int bit = CASTLING_RIGHT[Us][side];
        if (!(pos.castling_info & bit)) return false;
        const int r = pos.castle_squares[Us][side];
        const int kt = CASTLE_KING_TO[Us][side], rt = CASTLE_ROOK_TO[Us][side];
        const Bitboard occ = pos.occupied;
        if (rank_span(r, rt) & occ & ~square_bb(k)) return false;
        const Bitboard king_path = rank_span(k, kt);
        if (king_path & occ & ~square_bb(r)) return false;
        const Bitboard test_occ = occ & ~square_bb(k) & ~square_bb(r);
        Bitboard squares = king_path | square_bb(kt);
        while (squares)
            if (is_attacked(Them, pop_lsb(squares), pos, test_occ)) return false;
        return true;
    }
    static void castle(MoveList& list, const Position& pos, int k, int side) {
        if (can_castle(pos, k, side)) emit(list, CASTLING_RIGHT[Us][side]);
    }

    // The knights, then bishops, rooks and queens, onto the squares of mask.
    static void piece_moves(MoveList& list, const Position& pos, int k, Bitboard mask) {
        knight_moves(list, pos, mask);
        slider_moves<BISHOP>(list, pos, k, mask);
        slider_moves<ROOK>(list, pos, k, mask);
        slider_moves<QUEEN>(list, pos, k, mask);
    }

    // Every capture: the pawns' (en passant with them), the pieces', the king's.
    static void all_captures(MoveList& list, const Position& pos, int k) {
        pawn_captures(list, pos, k);
        piece_moves(list, pos, k, pos.pieces[Them][0]);
        king_captures(list, pos, k);
    }

    static void normal(MoveList& list, const Position& pos, int k) {
        all_captures(list, pos, k);
        pawn_pushes(list, pos, k);
        piece_moves(list, pos, k, ~pos.occupied);
        king_moves(list, pos, k);
    }

    // Every legal move: the evasions when in check, else the normal sequence.
    static void all(MoveList& list, const Position& pos, int k) {
        if (pos.in_check)
            evasions(list, pos, k);
        else
            normal(list, pos, k);
    }

    static void captures(MoveList& list, const Position& pos, int k) {
        pawn_pushes(list, pos, k);
        all_captures(list, pos, k);
    }

    // The list of captures() as quiescence uses it: the pawn pushes it
    // discards unseen (quiet pushes, under-promotions by a push) are not
    // generated but stand as placeholders where they would have been, so
    // that the best-first selection, whose swaps move entries about, hands
    // out equal scores in the same order. The pushes come pawn by pawn
    // upwards, so for White the quiet ones all precede the promotions, for
    // Black they all follow them; at the head of the list they are only
    // counted (MoveList::held), elsewhere stored.
    static void quiescence(MoveList& list, const Position& pos, int k) {
        const Bitboard pawns = pos.pieces[Us][PAWN];
        const Bitboard pushers = (pawns & ~list.pinned) | (pawns & list.pinned & file_bb(file_of(k)));
        const Bitboard single = forward(pushers) & ~pos.occupied;
        const Bitboard quiet = single & ~promotion_rank(Us);
        const Bitboard twice = forward(quiet & (Us == WHITE ? rank_bb(2) : rank_bb(5))) & ~pos.occupied;
        const int held = popcount(quiet) + popcount(twice);
        Bitboard promotions = single & promotion_rank(Us);
        const bool at_head = Us == WHITE || !promotions;
        if (at_head) list.held = held;
        while (promotions) {
            const int t = pop_lsb(promotions);
            emit(list, make_move_word(t - FWD, t, PAWN, 0, QUEEN));
            placeholders(list, 3);
        }
        if (!at_head) placeholders(list, held);
        all_captures(list, pos, k);
    }
    static void placeholders(MoveList& list, int n) {
        for (int i = 0; i < n; ++i) *list.end++ = {NULL_MOVE, SCORE_NEVER};
    }

    // A pinned pawn may still take en passant when the capture keeps it on
    // its pin line.
    static Bitboard ep_capturers(const Position& pos, Bitboard pinned, int k) {
        Bitboard pawns = pawn_attacks[pos.ep_square][Them] & pos.pieces[Us][PAWN];
        Bitboard result = pawns & ~pinned;
        Bitboard held = pawns & pinned;
        while (held) {
            const int s = pop_lsb(held);
            if (direction_table[s][k] == direction_table[pos.ep_square][k]) result |= square_bb(s);
        }
        return result;
    }

    // Pieces of ours that could move onto the empty square v to block a check.
    static Bitboard blockers_of(const Position& pos, int v) {
        const Bitboard* p = pos.pieces[Us];
        const Bitboard occ = pos.occupied;
        Bitboard b = (knight_attacks[v] & p[KNIGHT]) | (rook_attacks(v, occ) & (p[ROOK] | p[QUEEN])) |
                     (bishop_attacks(v, occ) & (p[BISHOP] | p[QUEEN]));
        const int one = v - FWD;
        if (one < 0 || one >= 64) return b;
        if (has_square(p[PAWN], one))
            b |= square_bb(one);
        else if (!has_square(occ, one) && (square_bb(v) & double_push_rank(Us)) && has_square(p[PAWN], one - FWD))
            b |= square_bb(one - FWD);
        return b;
    }

    static void evasions(MoveList& list, const Position& pos, int k) {
        const Bitboard checkers = attackers_to(Them, k, pos);
        king_captures(list, pos, k);
        if (!more_than_one(checkers)) {
            const int b = lsb_index(checkers);
            const int victim = pos.board[b];
            Bitboard capturers = attackers_to(Us, b, pos) & ~square_bb(k) & ~list.pinned;
            while (capturers) {
                const int s = pop_lsb(capturers);
                const int p = pos.board[s];
                if (p == PAWN && (square_bb(b) & promotion_rank(Us)))
                    emit_promotions(list, s, b, victim);
                else
                    emit(list, make_move_word(s, b, p, victim, 0));
            }
            if (pos.ep_square != NO_SQUARE && victim == PAWN && b == pos.ep_square - FWD) {
                Bitboard pawns = ep_capturers(pos, list.pinned, k);
                while (pawns) emit(list, make_move_word(pop_lsb(pawns), pos.ep_square, PAWN, 0, 0));
            }
            if (direction_table[b][k] != LINE_NONE) {
                const int l = direction_table[b][k];
                Bitboard between = line_attack(b, l, square_bb(k)) & line_attack(k, l, square_bb(b));
                while (between) {
                    const int v = pop_lsb(between);
                    Bitboard blockers = blockers_of(pos, v) & ~list.pinned & ~square_bb(k);
                    while (blockers) {
                        const int s = pop_lsb(blockers);
                        const int p = pos.board[s];
                        if (p != PAWN)
                            emit(list, make_move_word(s, v, p, 0, 0));
                        else if (square_bb(v) & promotion_rank(Us))
                            emit_promotions(list, s, v, 0);
                        else if (s == v - FWD)
                            emit(list, make_move_word(s, v, PAWN, 0, 0));
                        else
                            push_double(list, pos, s);
                    }
                }
            }
        }
        king_moves(list, pos, k);
    }

    // ---- Counting -------------------------------------------------------

    static Bitboard forward(Bitboard b) { return Us == WHITE ? b << 8 : b >> 8; }
    // Pawn attacks towards the a-file and towards the h-file, as sets.
    static Bitboard attacks_west(Bitboard b) { return Us == WHITE ? (b & ~FILE_A_BB) << 7 : (b & ~FILE_A_BB) >> 9; }
    static Bitboard attacks_east(Bitboard b) { return Us == WHITE ? (b & ~FILE_H_BB) << 9 : (b & ~FILE_H_BB) >> 7; }

    // Moves onto the squares of targets, promotions counting four.
    static int pawn_count(Bitboard targets) {
        return popcount(targets & ~promotion_rank(Us)) + 4 * popcount(targets & promotion_rank(Us));
    }

    static int king_count(const Position& pos, int k) {
        const Bitboard occ = pos.occupied & ~square_bb(k);
        Bitboard targets = king_attacks[k] & ~pos.pieces[Us][0];
        int n = 0;
        while (targets) n += !is_attacked(Them, pop_lsb(targets), pos, occ);
        return n;
    }

    static int count_normal(const Position& pos, int k, Bitboard pinned) {
        const Bitboard occ = pos.occupied;
        const Bitboard empty = ~occ;
        const Bitboard not_own = ~pos.pieces[Us][0];
        const Bitboard enemy = pos.pieces[Them][0];
        int n = 0;

        // Pawns: the free ones as sets, the pinned ones one by one.
        const Bitboard pawns = pos.pieces[Us][PAWN];
        const Bitboard free_pawns = pawns & ~pinned;
        const Bitboard file_pinned = pawns & pinned & line_attack(k, LINE_FILE, 0);
        const Bitboard pushers = free_pawns | file_pinned;
        const Bitboard single = forward(pushers) & empty;
        const Bitboard twice = forward(single & (Us == WHITE ? rank_bb(2) : rank_bb(5))) & empty;
        n += pawn_count(single) + popcount(twice);
        n += pawn_count(attacks_west(free_pawns) & enemy) + pawn_count(attacks_east(free_pawns) & enemy);
        Bitboard held = pawns & pinned;
        if (pos.ep_square != NO_SQUARE) {
            n += popcount(pawn_attacks[pos.ep_square][Them] & free_pawns);
        }
        while (held) {
            const int s = pop_lsb(held);
            const int l = direction_table[s][k];
            if (!is_diagonal(l)) continue;
            const int t = s + pin_step(l);
            if (t < 0 || t >= 64) continue;
            const Bitboard t_bb = square_bb(t) & pawn_attacks[s][Us];
            if (t_bb & enemy)
                n += pawn_count(t_bb);
            else if (t == pos.ep_square && t_bb)
                ++n;
        }

        Bitboard knights = pos.pieces[Us][KNIGHT] & ~pinned;
        while (knights) n += popcount(knight_attacks[pop_lsb(knights)] & not_own);

        Bitboard sliders = (pos.pieces[Us][BISHOP] | pos.pieces[Us][QUEEN]) & ~pinned;
        while (sliders) n += popcount(bishop_attacks(pop_lsb(sliders), occ) & not_own);
        sliders = (pos.pieces[Us][ROOK] | pos.pieces[Us][QUEEN]) & ~pinned;
        while (sliders) n += popcount(rook_attacks(pop_lsb(sliders), occ) & not_own);
        sliders = (pos.pieces[Us][BISHOP] | pos.pieces[Us][ROOK] | pos.pieces[Us][QUEEN]) & pinned;
        while (sliders) {
            const int s = pop_lsb(sliders);
            n += popcount(pinned_slider_targets(pos.board[s], s, direction_table[s][k], occ) & not_own);
        }

        n += king_count(pos, k);
        if (k == pos.castle_squares[Us][KING_START])
            n += can_castle(pos, k, KING_SIDE) + can_castle(pos, k, QUEEN_SIDE);
        return n;
    }

    static int count_evasions(const Position& pos, int k, Bitboard pinned) {
        const Bitboard checkers = attackers_to(Them, k, pos);
        int n = king_count(pos, k);
        if (more_than_one(checkers)) return n;
        const int b = lsb_index(checkers);
        const Bitboard movable = ~pinned & ~square_bb(k);
        const Bitboard capturers = attackers_to(Us, b, pos) & movable;
        const Bitboard pawn_capturers = capturers & pos.pieces[Us][PAWN];
        n += popcount(capturers) + ((square_bb(b) & promotion_rank(Us)) ? 3 * popcount(pawn_capturers) : 0);
        if (pos.ep_square != NO_SQUARE && pos.board[b] == PAWN && b == pos.ep_square - FWD)
            n += popcount(ep_capturers(pos, pinned, k));
        const int l = direction_table[b][k];
        if (l != LINE_NONE) {
            Bitboard between = line_attack(b, l, square_bb(k)) & line_attack(k, l, square_bb(b));
            while (between) {
                const int v = pop_lsb(between);
                const Bitboard blockers = blockers_of(pos, v) & movable;
                n += popcount(blockers);
                if (square_bb(v) & promotion_rank(Us)) n += 3 * popcount(blockers & pos.pieces[Us][PAWN]);
            }
        }
        return n;
    }

    static int count(const Position& pos) {
        const int k = pos.king_square[Us];
        const Bitboard pinned = pinned_pieces(Us, k, pos);
        return pos.in_check ? count_evasions(pos, k, pinned) : count_normal(pos, k, pinned);
    }
};

// The pins first (every generator keeps pinned pieces to their lines), then
// the generator of the side.
template <int Us, void (*Generate)(MoveList&, const Position&, int)>
void generate_with_pins(MoveList& list) {
    const Position& pos = *list.position;
    const int k = pos.king_square[Us];
    list.pinned = pinned_pieces(Us, k, pos);
    Generate(list, pos, k);
}

inline void finish_list(MoveList& list) {
    list.count = list.sort_limit = int32_t(list.end - list.begin) + list.held;
}

// Runs the generator of the side to move, then closes the list.
template <void (*White)(MoveList&), void (*Black)(MoveList&)>
inline void generate_for_side(MoveList& list) {
    if (list.position->side == WHITE)
        White(list);
    else
        Black(list);
    finish_list(list);
}

}  // namespace

void generate_moves(MoveList& list) {
    generate_for_side<generate_with_pins<WHITE, Generator<WHITE>::all>,
                      generate_with_pins<BLACK, Generator<BLACK>::all>>(list);
}

void generate_captures(MoveList& list) {
    generate_for_side<generate_with_pins<WHITE, Generator<WHITE>::captures>,
                      generate_with_pins<BLACK, Generator<BLACK>::captures>>(list);
}

void generate_quiescence_moves(MoveList& list) {
    generate_for_side<generate_with_pins<WHITE, Generator<WHITE>::quiescence>,
                      generate_with_pins<BLACK, Generator<BLACK>::quiescence>>(list);
}

bool is_legal_move(Position& pos, Move m, Move* first) {
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    if (first) *first = list.begin != list.end ? list.begin->move : 0;
    for (const MoveEntry* entry = list.begin; entry != list.end; ++entry)
        if (entry->move == m) return true;
    return false;
}

int count_legal_moves(Position& pos) {
    return pos.side == WHITE ? Generator<WHITE>::count(pos) : Generator<BLACK>::count(pos);
}
