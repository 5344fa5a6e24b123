// The recursive searches: principal-variation nodes, zero-window nodes with
// all the forward pruning (futility, razoring, null move, late-move
// reductions), and the quiescence search; plus the reduction tables and the
// reset of the whole search state between searches.
#include "search/search.h"

#include <algorithm>
#include <cmath>

#include "eval/eval.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "moves/see.h"
#include "search/level.h"
#include "search/ordering.h"
#include "search/tt.h"

int lmr_pv[LMR_TABLE_SIZE][LMR_TABLE_SIZE];
int lmr_zw[LMR_TABLE_SIZE][LMR_TABLE_SIZE];

// Late-move reductions in plies by [depth][move number]: ln d * ln k over 3
// at PV nodes and over 1.5 at zero-window nodes, rounded down.
void init_reduction_tables() {
    for (int d = 0; d < LMR_TABLE_SIZE; ++d) {
        for (int k = 0; k < LMR_TABLE_SIZE; ++k) {
            lmr_pv[d][k] = lmr_zw[d][k] = 0;
            if (d == 0 || k == 0) continue;
            const double x = std::log(double(d)) * std::log(double(k));
            const double pv = x / 3.0, zw = x / 1.5;
            lmr_pv[d][k] = pv >= 1.0 ? int(pv) : 0;
            lmr_zw[d][k] = zw >= 1.0 ? int(zw) : 0;
        }
    }
}

namespace {

// Node limit on every node entry, the clock and the input every
// POLL_INTERVAL_NODES nodes.
inline void interruption_checks(Engine& e, int ply) {
    const uint64_t n = e.stats.nodes;
    if (e.limits.nodes > 0 && n >= uint64_t(e.limits.nodes)) abort_search(e, ply);
    if ((n & (POLL_INTERVAL_NODES - 1)) == 0) periodic_check(e, ply);
}

// Draw by the 50-move rule, or the position seen an even number of plies ago
// since the last capture or pawn move.
inline bool is_draw(const Position& pos) {
    const int h = pos.halfmove_count;
    if (h < 4) return false;
    if (h > 99) return true;
    const int limit = std::min(h, pos.undo_count);
    for (int i = 2; i <= limit; i += 2)
        if (pos.undo_stack[pos.undo_count - i].hash_key == pos.hash_key) return true;
    return false;
}

// Makes m after starting the loads of the child's table bucket and cache
// entries, which it probes first thing: the keys are known before the move
// is made, so the loads overlap make_move.
inline void make_and_prefetch(Engine& e, Move m) {
    const ChildKeys keys = keys_after(e.position, m);
    __builtin_prefetch(&e.tt_entries[keys.hash_key & e.tt_mask]);
    __builtin_prefetch(&e.eval_cache_entries[keys.hash_key & e.eval_cache_mask]);
    __builtin_prefetch(&e.pawn_cache_entries[keys.pawn_key & e.pawn_cache_mask]);
    make_move(e.position, m);
}

// This ply's list begins where the parent's list ends.
inline void init_list(Engine& e, int ply) {
    movelist_init(e.ply_frames[ply].moves, e.ply_frames[ply - 1].moves.end, e.position);
}

// After a move: reducible unless it gives check, or it is a capture that
// brings the material back to the balance at the root.
inline uint8_t reducible_after(const Engine& e, Move m) {
    const Position& pos = e.position;
    if (pos.in_check) return 0;
    if (captured_piece(m) && pos.material[WHITE] == e.root_material[WHITE] &&
        pos.material[BLACK] == e.root_material[BLACK])
        return 0;
    return 1;
}

// This ply's principal variation: m followed by the child's.
inline void update_pv(Engine& e, int ply, Move m) {
    Move* pv = e.ply_frames[ply].pv;
    pv[ply] = m;
    for (int i = ply + 1; i < MAX_PLY; ++i) {
        const Move c = e.ply_frames[ply + 1].pv[i];
        pv[i] = c;
        if (!c) break;
    }
}

// An exact hit ends the line with the hash move alone: the frame below holds
// a line of some other position, and a stored move may even belong to another
// position with the same key, so it enters the line only when it is legal here.
inline void set_hash_pv(Engine& e, int ply, Move m) {
    PlyFrame& f = e.ply_frames[ply];
    f.pv[ply] = m && is_legal_move(e.position, m) ? m : 0;
    if (ply < MAX_PLY - 1) f.pv[ply + 1] = 0;
}

// Whether a node is one the tables may cover: enough depth to go (without
// tables no depth is, so a node pays this one compare), a position just
// reached by a capture or a pawn move, and few enough pieces. The rest is
// tested behind the call, which most middlegame nodes never make.
inline bool probes_tables(const Engine& e, int depth) {
    const Position& pos = e.position;
    return depth >= e.tb_probe_depth && !pos.halfmove_count && popcount(pos.occupied) <= e.tb_pieces;
}

// The tables' score of a node probes_tables lets through, or NO_EVAL. Only
// positions just reached by a capture or a pawn move are probed: the
// win/draw/loss tables know nothing of a clock already running. A table win
// is TB_WIN_SCORE less the ply; a win that the 50-move rule turns into a
// draw counts as a draw while the rule counts, and as a win when it does
// not. The answer is exact for good, so it is stored as deep as any search
// goes.
[[gnu::noinline]] int tablebase_score(Engine& e, int ply) {
    const int wdl = syzygy_probe_wdl(e.position);  // fails with castling rights
    if (wdl == SYZYGY_FAILED) return NO_EVAL;
    if (wdl == SYZYGY_FAULT) {
        e.tb_fault = true;
        update_syzygy_limits(e);
        return NO_EVAL;
    }
    ++e.stats.tb_hits;
    const int drawn = e.syzygy_rule50 ? WDL_CURSED_WIN : WDL_DRAW;  // results from -drawn to drawn are draws
    const int v = wdl > drawn ? TB_WIN_SCORE - ply : wdl < -drawn ? ply - TB_WIN_SCORE : 0;
    tt_store(e, ply, MAX_PLY - 1, TT_EXACT, v, 0);
    return v;
}

// The static evaluation the search stands on; at a limited level as that
// level judges the position, the same each time it is met in the search.
inline int leaf_eval(Engine& e, int alpha, int beta) {
    if (!e.level.noise) return evaluate(e, alpha, beta);
    const int n = level_noise(e);
    return evaluate(e, alpha - n, beta - n) + n;
}

// The share of a generated list's moves a limited level overlooks (per 1000).
inline int blind_share(const Engine& e, int ply, const MoveList& list) {
    if (!e.level.blind || !(ply & 1)) return 0;
    int captures = 0;
    for (const MoveEntry* p = list.begin; p != list.end; ++p) captures += captured_piece(p->move) != 0;
    return level_blindness(e, ply, captures);
}

// The next move of the frame's list made on the board (the k-th, counted as
// a node) with its reducibility noted; 0 when the list is done. At a limited
// level the moves it overlooks are passed over, but a node where it would
// see none still gets its first: the player sees that the opponent can move.
inline Move make_next_move(Engine& e, PlyFrame& f, int& k, int blind) {
    Move m = movelist_next(f.moves);
    if (blind) {
        Move first_overlooked = 0;
        while (m && level_overlooks(e, m, blind)) {
            if (!first_overlooked) first_overlooked = m;
            m = movelist_next(f.moves);
        }
        if (!m && k == 0) m = first_overlooked;
    }
    if (!m) return 0;
    ++k;
    ++e.stats.nodes;
    make_and_prefetch(e, m);
    f.move_reducible = reducible_after(e, m);
    return m;
}

// How each kind of node answers an exact stored value: a PV node takes it as
// it is, a zero-window node fails hard to its window, quiescence only at beta.
enum class NodeKind { Pv, ZeroWindow, Quiescence };

// A stored result deep enough that settles the node without a search (the
// caller has checked the depth), counted as a hit: an upper bound at or
// below alpha answers alpha, a lower bound at or above beta answers beta,
// an exact value as the node kind takes it.
inline bool tt_cutoff(Engine& e, const TTProbe& h, int alpha, int beta, NodeKind kind, int& value) {
    if (h.flag == TT_EXACT) {
        if (kind == NodeKind::Pv)
            value = h.value;
        else if (kind == NodeKind::ZeroWindow)
            value = h.value < beta ? alpha : beta;
        else
            value = h.value < beta ? h.value : beta;
    } else if (h.flag == TT_UPPER && h.value <= alpha) {
        value = alpha;
    } else if (h.flag == TT_LOWER && h.value >= beta) {
        value = beta;
    } else {
        return false;
    }
    ++e.stats.tt_hits;
    return true;
}

// A cutoff move goes to the mate killers for mate scores, else to the killers.
inline void record_cutoff(PlyFrame& f, Move m, int score) {
    if (score >= MATE_BOUND)
        update_killers(m, true, f);
    else if (!captured_piece(m))
        update_killers(m, false, f);
}

}  // namespace

int late_move_search(Engine& e, const int (&reductions)[LMR_TABLE_SIZE][LMR_TABLE_SIZE], bool reducible, int alpha,
                     int ply, int depth, int k) {
    int r = 0;
    if (reducible) {
        constexpr int LAST = LMR_TABLE_SIZE - 1;
        r = std::min(reductions[std::min(depth, LAST)][std::min(k, LAST)], depth - 1);
        if (r > 0) ++e.stats.lmr_reductions;
    }
    int v = -zw_search(e, -alpha, ply + 1, depth - 1 - r);
    if (r > 0 && v > alpha) {
        ++e.stats.lmr_fail_highs;
        v = -zw_search(e, -alpha, ply + 1, depth - 1);
    }
    return v;
}

// A node of the principal variation, window alpha..beta; fails hard.
int pv_search(Engine& e, int alpha, int beta, int ply, int depth) {
    interruption_checks(e, ply);
    Position& pos = e.position;
    PlyFrame& f = e.ply_frames[ply];
    MoveList& list = f.moves;
    init_list(e, ply);

    if (is_draw(pos)) {
        // No line continues from a draw; a stale one would reach the parent's PV.
        f.pv[ply] = 0;
        return 0;
    }

    const TTProbe h = tt_probe(e, ply);
    list.hash_move = h.move;
    int stored;
    if (h.hit && h.depth >= depth && tt_cutoff(e, h, alpha, beta, NodeKind::Pv, stored)) {
        if (h.flag == TT_EXACT && h.value < beta) set_hash_pv(e, ply, h.move);
        return stored;
    }

    if (probes_tables(e, depth)) {
        const int v = tablebase_score(e, ply);
        if (v != NO_EVAL) {
            f.pv[ply] = 0;
            return v;
        }
    }

    if (depth == 0) return quiesce(e, alpha, beta, ply, NO_EVAL);

    if (list.hash_move) {
        ++e.stats.tt_moves;
    } else if (depth > 2) {
        ++e.stats.iid_calls;
        pv_search(e, alpha, beta, ply, depth - 2);
        init_list(e, ply);
        list.hash_move = tt_probe(e, ply).move;
    }

    generate_moves(list);
    score_moves(f);
    const int blind = blind_share(e, ply, list);

    Move best = 0;
    int bound = TT_UPPER;
    int k = 0;
    while (const Move m = make_next_move(e, f, k, blind)) {
        int score;
        if (k == 1) {
            score = -pv_search(e, -beta, -alpha, ply + 1, depth - 1);
        } else {
            ++e.stats.pv_zw_searches;
            score = late_move_search(e, lmr_pv, f.move_reducible, alpha, ply, depth, k);
            if (score > alpha) {
                ++e.stats.pv_fail_highs;
                score = -pv_search(e, -beta, -alpha, ply + 1, depth - 1);
            }
        }
        unmake_move(pos);

        if (score > alpha) {
            if (score >= beta) {
                record_cutoff(f, m, score);
                tt_store(e, ply, depth, TT_LOWER, score, m);
                return beta;
            }
            alpha = score;
            best = m;
            bound = TT_EXACT;
            update_pv(e, ply, m);
        }
    }

    if (k == 0) {
        f.pv[ply] = 0;
        return pos.in_check ? ply - MATE_SCORE : 0;
    }
    tt_store(e, ply, depth, bound, alpha, best);
    return alpha;
}

// Is the node worth at least beta? Window beta-1..beta; all forward pruning.
int zw_search(Engine& e, int beta, int ply, int depth) {
    const int alpha = beta - 1;
    interruption_checks(e, ply);
    Position& pos = e.position;
    PlyFrame& f = e.ply_frames[ply];
    const PlyFrame& parent = e.ply_frames[ply - 1];
    MoveList& list = f.moves;
    init_list(e, ply);

    if (is_draw(pos)) return 0;

    const TTProbe h = tt_probe(e, ply);
    list.hash_move = h.move;
    bool null_allowed = true;
    if (h.hit) {
        // A shallow fail-low here says the null move would fail low too.
        if (h.flag == TT_UPPER && h.raw_value < beta && h.depth <= depth + 3) null_allowed = false;
        int stored;
        if (h.depth >= depth && tt_cutoff(e, h, alpha, beta, NodeKind::ZeroWindow, stored)) return stored;
    }

    if (probes_tables(e, depth)) {
        const int v = tablebase_score(e, ply);
        if (v != NO_EVAL) return v < beta ? alpha : beta;
    }

    if (depth == 0) return quiesce(e, alpha, beta, ply, NO_EVAL);

    // Futility (depth 1) and razoring (depth 2), only after a reducible move
    // (no check given, no capture restoring the root's balance).
    // Futility is safe: the quiescence search that answers instead still plays
    // every capture; only a quiet move gaining more than the margin is missed.
    // Razoring is safe for the same reason over two plies, with a queen's margin.
    if (parent.move_reducible) {
        if (depth == 1) {
            const int ev = leaf_eval(e, alpha, beta);
            if (ev + FUTILITY_MARGIN < beta) {
                ++e.stats.futility_prunes;
                return quiesce(e, alpha, beta, ply, ev);
            }
        } else if (depth == 2) {
            const int ev = leaf_eval(e, alpha, beta);
            if (ev + RAZORING_MARGIN < beta) {
                ++e.stats.razoring_prunes;
                return quiesce(e, alpha, beta, ply, ev);
            }
        }
    }

    // Null move: the side to move passes, searched NULL_MOVE_REDUCTION plies
    // shallower. It is safe because some real move is at least as good as
    // passing unless moving hurts (zugzwang), which is rare while both sides
    // keep more than NULL_MOVE_MATERIAL; never twice in a row, never in check.
    if (null_allowed && pos.material[WHITE] > NULL_MOVE_MATERIAL && pos.material[BLACK] > NULL_MOVE_MATERIAL &&
        !parent.null_move_made && !pos.in_check) {
        ++e.stats.null_tries;
        make_and_prefetch(e, NULL_MOVE);
        f.null_move_made = 1;
        const int v = depth > NULL_MOVE_REDUCTION ? -zw_search(e, 1 - beta, ply + 1, depth - NULL_MOVE_REDUCTION)
                                                  : -quiesce(e, -beta, 1 - beta, ply + 1, NO_EVAL);
        f.null_move_made = 0;
        unmake_move(pos);
        if (v >= beta) {
            ++e.stats.null_cutoffs;
            tt_store(e, ply, depth, TT_LOWER, beta, 0);
            return beta;
        }
    }

    generate_moves(list);
    score_moves(f);
    const int blind = blind_share(e, ply, list);

    int k = 0;
    while (const Move m = make_next_move(e, f, k, blind)) {
        const int v = late_move_search(e, lmr_zw, f.move_reducible, alpha, ply, depth, k);
        unmake_move(pos);
        if (v >= beta) {
            record_cutoff(f, m, v);
            tt_store(e, ply, depth, TT_LOWER, beta, m);
            return beta;
        }
    }

    if (k == 0) return pos.in_check ? ply - MATE_SCORE : 0;
    tt_store(e, ply, depth, TT_UPPER, alpha, 0);
    return alpha;
}

// Captures, en-passant and safe queen promotions after standing pat; every
// evasion when in check. No depth: it ends at the last ply (MAX_PLY - 1) or
// when nothing is left.
int quiesce(Engine& e, int alpha, int beta, int ply, int known_eval) {
    if (ply >= MAX_PLY - 1) return leaf_eval(e, alpha, beta);
    interruption_checks(e, ply);
    Position& pos = e.position;
    PlyFrame& f = e.ply_frames[ply];
    MoveList& list = f.moves;
    init_list(e, ply);
    f.pv[ply] = 0;

    const TTProbe h = tt_probe(e, ply);
    list.hash_move = h.move;
    int stored;
    if (h.hit && h.depth >= 1 && tt_cutoff(e, h, alpha, beta, NodeKind::Quiescence, stored)) return stored;

    const bool in_check = pos.in_check;
    if (in_check) {
        generate_moves(list);
        score_moves(f);
    } else {
        const int stand_pat = known_eval != NO_EVAL ? known_eval : leaf_eval(e, alpha, beta);
        if (stand_pat >= beta) return beta;
        alpha = std::max(alpha, stand_pat);
        generate_quiescence_moves(list);
        for (MoveEntry* p = list.begin; p < list.end; ++p) {
            const Move m = p->move;
            if (m == NULL_MOVE) continue;  // a placeholder of a discarded push
            if (const int captured = captured_piece(m)) {
                p->score = PIECE_VALUES[captured] - PIECE_VALUES[moving_piece(m)];
            } else if (to_square(m) == pos.ep_square && moving_piece(m) == PAWN) {
                p->score = 1;
            } else if (promotion_piece(m) == QUEEN && see(m, pos) >= 0) {
                p->score = 5;
            } else {
                p->move = 0;
                p->score = SCORE_NEVER;
            }
        }
    }

    // Not in check: standing pat, a level may overlook any of the captures.
    const int blind = in_check ? 0 : level_blindness(e, ply, int(list.end - list.begin));
    Move best = 0;
    int bound = TT_UPPER;
    bool any = false;
    while (const Move m = movelist_next(list)) {
        if (blind && level_overlooks(e, m, blind)) continue;
        ++e.stats.nodes;
        ++e.stats.quiescence_nodes;
        any = true;
        if (!in_check && !promotion_piece(m) && captured_piece(m) < moving_piece(m) && see(m, pos) < 0) continue;
        make_and_prefetch(e, m);
        const int v = -quiesce(e, -beta, -alpha, ply + 1, NO_EVAL);
        unmake_move(pos);
        if (v > alpha) {
            if (v >= beta) {
                tt_store(e, ply, 0, TT_LOWER, v, m);
                record_cutoff(f, m, v);
                return beta;
            }
            alpha = v;
            best = m;
            bound = TT_EXACT;
        }
    }

    if (!in_check) return alpha;
    if (!any) return ply - MATE_SCORE;
    tt_store(e, ply, 1, bound, alpha, best);
    return alpha;
}
