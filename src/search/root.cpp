// The root: iterative deepening with full windows, MultiPV result lines,
// root moves ordered by the nodes they took, the mate limit, and the one exit
// that reports the best move however the search ended.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <utility>

#include "board/fen.h"
#include "core/platform.h"
#include "engine/tables.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "search/control.h"
#include "search/level.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace {

struct RootSearch {
    Engine& e;
    int lines;  // MultiPV lines taking part, 1..10
};

// Counters and iteration depth back to zero, the root's material noted.
void reset_search(Engine& e) {
    e.iteration_depth = 0;
    e.progress_nodes = 0;
    e.stats = SearchStats{};
    e.root_material[WHITE] = e.position.material[WHITE];
    e.root_material[BLACK] = e.position.material[BLACK];
}

// Every result line empty: score -30000, depth 0, no moves.
void reset_pv_lines(Engine& e) {
    for (PvLine& line : e.pv_lines) {
        line.score = -MATE_SCORE;
        line.depth = 0;
        line.bound = 0;
        std::fill(std::begin(line.pv), std::end(line.pv), Move(0));
    }
}

// Frame 0's principal variation: the root move, then ply 1's line.
void set_root_pv(Engine& e, Move m) {
    Move* pv = e.ply_frames[0].pv;
    pv[0] = m;
    for (int i = 1; i < MAX_PLY; ++i) {
        const Move c = e.ply_frames[1].pv[i];
        pv[i] = c;
        if (!c) break;
    }
}

// Replaces the lowest-ranked result line by this one and re-sorts the lines
// by depth, then score, both descending.
void record_pv_line(RootSearch& rs, int depth, int score) {
    PvLine* lines = rs.e.pv_lines;
    const int k = rs.lines;
    int victim = 0;
    for (int i = 1; i < k; ++i) {
        if (lines[i].depth < lines[victim].depth ||
            (lines[i].depth >= lines[victim].depth && lines[i].score < lines[victim].score))
            victim = i;
    }
    PvLine& v = lines[victim];
    v.depth = depth;
    v.score = score;
    v.bound = 0;
    std::copy(std::begin(rs.e.ply_frames[0].pv), std::end(rs.e.ply_frames[0].pv), v.pv);
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int j = k - 1; j >= 1; --j) {
            if (lines[j].depth > lines[j - 1].depth ||
                (lines[j].depth == lines[j - 1].depth && lines[j].score > lines[j - 1].score)) {
                std::swap(lines[j], lines[j - 1]);
                swapped = true;
            }
        }
    }
}

// Stable sort of the root moves by their ordering key, highest first.
void sort_root_moves(MoveList& list) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (MoveEntry* p = list.end - 1; p > list.begin; --p) {
            if (p->score > (p - 1)->score) {
                std::swap(*p, *(p - 1));
                swapped = true;
            }
        }
    }
}

// True when the score is a mate in at most the moves the "mate" limit names
// (a shorter mate answers the question too); then the root move is taken
// back, the iteration and best move are reported, and the search is over.
bool check_mate_limit(Engine& e, int score) {
    const int mate = e.limits.mate;
    if (mate <= 0 || score < MATE_BOUND || moves_to_mate(score) > mate) return false;
    unmake_move(e.position);
    update_elapsed(e);
    e.best_move = e.pv_lines[0].pv[0];
    e.ponder_move = e.pv_lines[0].pv[1];
    report_iteration(e);
    wait_for_release(e);
    e.stop_search = true;
    update_elapsed(e);
    report_best_move(e, e.best_move, e.ponder_move);
    if (e.debug) report_statistics(e);
    return true;
}

// The root result of one searched move: its line and the running bounds.
void root_result(RootSearch& rs, MoveEntry* entry, int d, int v, int& best_score, MoveEntry*& best_entry) {
    if (v > best_score) best_entry = entry;
    set_root_pv(rs.e, entry->move);
    record_pv_line(rs, d, v);
}

// A root the tables cover: every line shows the result the kept moves hold,
// unless the search found a mate, which says more.
void show_table_result(Engine& e, int lines) {
    for (int i = 0; i < lines; ++i) {
        PvLine& line = e.pv_lines[i];
        if (line.depth && line.score > -MATE_BOUND && line.score < MATE_BOUND) line.score = e.tb_root_score;
    }
}

// Iterations until a limit; returns true when the mate limit already reported.
bool iterate(RootSearch& rs, MoveList& list, int max_depth) {
    Engine& e = rs.e;
    Position& pos = e.position;
    const int k = rs.lines;
    const int count = int(list.end - list.begin);
    uint64_t nodes_mark = 0;
    int alpha = -MATE_SCORE, best_score = -MATE_SCORE;
    for (int d = 1; d <= max_depth; ++d) {
        sort_root_moves(list);
        e.iteration_depth = d;
        MoveEntry* best_entry = nullptr;
        for (int n = 1; n <= count; ++n) {
            MoveEntry* entry = list.begin + (n - 1);
            const Move m = entry->move;
            ++e.stats.nodes;
            make_move(pos, m);
            if (d >= e.info_depth) report_current_move(e, n, m);
            if (n <= k) {
                const int v = -pv_search(e, -MATE_SCORE, -alpha, 1, d - 1);
                root_result(rs, entry, d, v, best_score, best_entry);
                if (check_mate_limit(e, v)) return true;
                if (n == k) {
                    best_score = e.pv_lines[0].score;
                    alpha = e.pv_lines[k - 1].score;
                }
            } else {
                ++e.stats.pv_zw_searches;
                const bool reducible = !pos.in_check && !captured_piece(m);
                int v = late_move_search(e, lmr_pv, reducible, alpha, 0, d, n - 1);
                if (v > alpha) {
                    ++e.stats.pv_fail_highs;
                    v = -pv_search(e, -MATE_SCORE, MATE_SCORE, 1, d - 1);
                    if (v > alpha) {
                        root_result(rs, entry, d, v, best_score, best_entry);
                        if (check_mate_limit(e, v)) return true;
                        best_score = e.pv_lines[0].score;
                        alpha = e.pv_lines[k - 1].score;
                    }
                }
            }
            periodic_check(e, 1);
            unmake_move(pos);
            const uint64_t spent = e.stats.nodes - nodes_mark;
            nodes_mark = e.stats.nodes;
            entry->score = int32_t(std::min<uint64_t>(spent, INT_MAX - 1));
        }
        update_elapsed(e);
        if (best_entry) best_entry->score = INT_MAX;
        best_score = alpha = -MATE_SCORE;
        if (e.tb_root) show_table_result(e, k);
        // A level's pick goes first, so that the iteration reports the move played.
        const bool level_done = e.level.on && level_iteration_done(e, k);
        e.best_move = e.pv_lines[0].pv[0];
        e.ponder_move = e.pv_lines[0].pv[1];
        report_iteration(e);
        if (e.limits.single_move && time_limited(e)) break;  // the only move, searched once
        if (level_done) break;
    }
    return false;
}

// A root the tables cover (no castling rights, few enough pieces): only the
// moves that keep the best result stay in the list, and among wins only
// those that win within the 50-move rule when it counts, so that the search
// converts a won ending, holds a drawn one and resists a lost one.
void rank_root_moves(Engine& e, MoveList& list) {
    if (popcount(e.position.occupied) > e.tb_pieces) return;
    SyzygyRoot root;  // the ranking fails with castling rights
    const int status = syzygy_filter_root(e.position, e.syzygy_rule50, list, root);
    if (status == SYZYGY_FAULT) {
        e.tb_fault = true;
        update_syzygy_limits(e);
    }
    if (status) return;
    ++e.stats.tb_hits;
    e.tb_root = true;
    e.tb_root_score = root.score;
}

// The whole search between the protocol's go and its answer.
bool run_search(Engine& e) {
    e.best_move = e.ponder_move = 0;
    reset_search(e);
    reset_pv_lines(e);
    advance_generation(e);
    allocate_time(e);
    // A table a level's searches filled (their blind spots, their noisy
    // values) would mislead full strength, and full strength's table would
    // show a level more than it sees: each starts from an empty table when
    // the other filled it.
    const uint8_t filler = level_applies(e) ? TT_FILLED_BY_LEVEL : TT_FILLED_AT_FULL_STRENGTH;
    if (e.tt_filler && e.tt_filler != filler) clear_tt(e);
    e.tt_filler = filler;
    // Tables no "isready" or "new" backed since they were sized are backed
    // now, on the clock; it can stop the first iteration if they ran late.
    back_tables(e, e.output.prefix, "Hash");
    // An aborted search may have left a null-move flag set.
    for (PlyFrame& f : e.ply_frames) f.null_move_made = 0;

    Position& pos = e.position;
    MoveList& list = e.ply_frames[0].moves;
    if (!e.limits.searchmoves_given) {
        movelist_init(list, e.move_store, pos);
        generate_moves(list);
    }
    if (list.end == list.begin) return false;
    e.tb_root = false;
    if (e.tb_pieces) rank_root_moves(e, list);
    // One legal move, or one move the tables keep: nothing to choose.
    e.limits.single_move = list.end - list.begin == 1;

    // A level searches its own candidates, whatever MultiPV asks for (that
    // changes only what an analysis shows), and only the moves it sees.
    int lines = std::clamp(e.multipv, 1, MAX_PV_LINES);
    e.level = LevelSearch{};  // full strength sees everything
    if (level_applies(e)) {
        lines = start_level(e);
        overlook_root_moves(e, list);
    }
    // Never more lines than root moves: a line no move can fill keeps its
    // empty record instead of holding an older iteration's duplicate.
    const int root_moves = int(list.end - list.begin);
    RootSearch rs{e, std::min(lines, root_moves)};
    int max_depth = e.limits.depth;
    if (max_depth == 0 || max_depth > MAX_PLY - 1) max_depth = MAX_PLY - 1;

    try {
        if (iterate(rs, list, max_depth)) return true;
        wait_for_release(e);
        if (e.level.on) {
            const int32_t answer = level_answer_time(e);
            if (e.debug && e.output.prefix)
                std::printf("%s Level %d: searched, answers at %d ms\n", e.output.prefix, e.uci_elo, answer);
            pause_until(e, answer);
        }
        e.stop_search = true;
    } catch (const SearchAborted&) {
    }

    update_elapsed(e);
    if (e.level.on) choose_level_move(e, e.best_move, e.ponder_move);
    if (!e.best_move) {
        // Stopped inside the first iteration: the best line found so far,
        // else the first root move, so that the interface always gets a move.
        e.best_move = e.pv_lines[0].pv[0] ? e.pv_lines[0].pv[0] : list.begin[0].move;
        e.ponder_move = 0;
    }
    if (e.tb_fault) {
        e.tb_fault = false;
        if (e.output.prefix)
            std::printf("%s Error: a Syzygy table file is damaged; the tables are off for the rest of the run\n",
                        e.output.prefix);
    }
    if (e.debug) report_statistics(e);
    report_best_move(e, e.best_move, e.ponder_move);
    return true;
}

// Castling on the squares of standard chess: the book writes castling as
// e1h1 and knows nothing of other starts.
bool standard_castling(const Position& pos) {
    constexpr int KING_HOME[2] = {E1, E8};
    constexpr int ROOK_HOME[2][2] = {{H1, A1}, {H8, A8}};  // [colour][CastleIndex]
    for (int c = WHITE; c <= BLACK; ++c) {
        if (!(pos.castling_info & BOTH_CASTLING_RIGHTS[c])) continue;
        if (pos.castle_squares[c][KING_START] != KING_HOME[c]) return false;
        for (int side = KING_SIDE; side <= QUEEN_SIDE; ++side)
            if ((pos.castling_info & CASTLING_RIGHT[c][side]) && pos.castle_squares[c][side] != ROOK_HOME[c][side])
                return false;
    }
    return true;
}

// A game move the book may answer: not pondering, not an analysis, no mate
// asked for and no root moves named (the question is about the position, not
// the game), not Chess960, and within the plies the level knows.
bool book_applies(const Engine& e) {
    const Position& pos = e.position;
    const SearchLimits& l = e.limits;
    if (!e.own_book || !e.book.file || !e.output.best_move) return false;
    if (l.infinite || e.pondering || l.mate > 0 || l.searchmoves_given) return false;
    if (e.fen_version == FEN_CHESS960 || !standard_castling(pos)) return false;
    const int ply = 2 * (pos.movenumber - 1) + pos.side;
    return ply < engine_book_ply_limit(e);
}

// Answers at once with a move from the book when the position is in it. A
// damaged book is reported, and only its legal moves are ever played.
bool play_book_move(Engine& e) {
    if (!book_applies(e)) return false;
    const BookChoice c = book_choose(e.book, e.position, e.random_state);
    const char* prefix = e.output.prefix ? e.output.prefix : "#";
    if (c.read_failed) std::printf("%s Error: cannot read the book %s\n", prefix, e.book.path);
    if (c.illegal) {
        char text[8];
        book_move_text(text, c.illegal_move);
        std::printf("%s Error: the book holds %d illegal move%s here (%s), skipped\n", prefix, c.illegal,
                    c.illegal > 1 ? "s" : "", text);
    }
    if (!c.move) return false;
    char text[12];
    move_to_text(text, c.move, e.position, e.fen_version);
    std::printf("%s book move %s\n", prefix, text);
    e.limits.start_time = now_ms();
    e.limits.elapsed = 0;
    e.root_side = e.position.side;
    e.best_move = c.move;
    e.ponder_move = 0;
    report_best_move(e, e.best_move, e.ponder_move);
    return true;
}

// With the clock all but out the answer itself is what costs the game: the
// hash move when the table holds one legal here (and among the moves named),
// else the first legal move, with none of a search's set-up (tables, lines,
// book). False when there is no legal move, which the search then reports.
bool play_floor_move(Engine& e) {
    if (!clock_nearly_out(e)) return false;
    Position& pos = e.position;
    const MoveList& named = e.ply_frames[0].moves;
    Move first = 0;
    const Move hash = tt_probe(e, 0).move;
    bool hash_legal = is_legal_move(pos, hash, &first) && hash;
    if (e.limits.searchmoves_given) {
        first = named.begin != named.end ? named.begin->move : 0;
        hash_legal = hash_legal && std::find_if(named.begin, named.end, [hash](const MoveEntry& m) {
                                       return m.move == hash;
                                   }) != named.end;
    }
    if (!first) return false;
    e.iteration_depth = 0;
    e.stats = SearchStats{};
    e.limits.start_time = now_ms();
    e.limits.elapsed = 0;
    e.root_side = pos.side;
    e.best_move = hash_legal ? hash : first;
    e.ponder_move = 0;
    if (e.debug && e.output.prefix)
        std::printf("%s Clock nearly out: plays the %s move\n", e.output.prefix, hash_legal ? "hash" : "first legal");
    report_best_move(e, e.best_move, e.ponder_move);
    return true;
}

}  // namespace

// Searches e.position under e.limits and reports the best move, or answers
// from the book, or at once on an empty clock; false when the position has
// no legal move.
bool search_root(Engine& e) {
    e.searching = true;
    // On a clock all but out the move comes before any set-up, the
    // accumulator's included.
    bool searched = play_floor_move(e);
    if (!searched) {
        e.use_nnue = engine_uses_nnue(e);
        // The root's accumulator, from which every node's is brought up to date.
        if (e.use_nnue) nnue_accumulator(e.position, e.nnue);
        searched = play_book_move(e) || run_search(e);
    }
    e.searching = false;
    return searched;
}
