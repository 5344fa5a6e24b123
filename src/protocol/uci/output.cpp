// What a search prints: under UCI the info lines and "bestmove", under
// xboard the hooks of the xboard module; nothing for any other protocol.
#include <cstdio>
#include <cstring>

#include "moves/move_text.h"
#include "protocol/uci/uci.h"
#include "protocol/xboard/xboard.h"
#include "search/report.h"

namespace {

using ull = unsigned long long;

// Nodes per second; a search that took no measurable time reports 0.
double nodes_per_second(const Engine& e) {
    return e.limits.elapsed > 0 ? double(e.stats.nodes) * 1000.0 / e.limits.elapsed : 0.0;
}

// Per mille of the table's slots in use (four per bucket).
double hash_per_mille(const Engine& e) {
    return e.tt_buckets ? double(e.tt_filled) * 250.0 / e.tt_buckets : 0.0;
}

// Depth, time, nodes, speed and table fill of the search so far.
void progress_line(const Engine& e) {
    std::printf("info depth %d time %d nodes %llu nps %.0f hashfull %.0f\n", e.iteration_depth, e.limits.elapsed,
                ull(e.stats.nodes), nodes_per_second(e), hash_per_mille(e));
}

// A share in per cent; 0 when there is nothing to share.
double percent(uint64_t part, uint64_t base) { return base ? 100.0 * double(part) / double(base) : 0.0; }

// A principal variation's moves, each followed by a space, up to its first 0.
void print_pv(const Engine& e, const Move* pv) {
    for (int i = 0; i < MAX_PLY && pv[i]; ++i) {
        print_move(stdout, pv[i], e.position, e.fen_version);
        std::fputc(' ', stdout);
    }
}

}  // namespace

// The root move about to be searched, from iteration Info_Depth on.
void print_current_move(Engine& e, int number, Move m) {
    if (e.protocol != PROTOCOL_UCI || e.iteration_depth < e.info_depth) return;
    std::printf("info currmovenumber %d currmove ", number);
    print_move(stdout, m, e.position, e.fen_version);
    std::fputc('\n', stdout);
}

// The periodic progress line of a running search, from iteration Info_Depth on.
void print_progress(Engine& e) {
    if (e.protocol != PROTOCOL_UCI || e.iteration_depth < e.info_depth) return;
    progress_line(e);
}

// One line per result line that a root move filled: score (centipawns or
// moves to mate), depth, nodes, time, the MultiPV number when several lines
// are wanted, and the principal variation.
void print_iteration(Engine& e) {
    if (e.protocol == PROTOCOL_XBOARD) {
        xboard_thinking(e);
        return;
    }
    if (e.protocol != PROTOCOL_UCI) return;
    progress_line(e);
    const int lines = e.multipv < 1 ? 1 : e.multipv > MAX_PV_LINES ? MAX_PV_LINES : e.multipv;
    for (int i = 0; i < lines; ++i) {
        const PvLine& line = e.pv_lines[i];
        if (line.depth == 0) continue;  // fewer root moves than lines
        if (line.score > -MATE_BOUND && line.score < MATE_BOUND) {
            std::printf("info score cp %d", line.score);
        } else {
            int moves = line.score > 0 ? (MATE_SCORE - line.score + 1) / 2 : -((MATE_SCORE + line.score) / 2);
            std::printf("info score mate %d", moves);
        }
        std::printf(" depth %d nodes %llu time %d ", line.depth, ull(e.stats.nodes), e.limits.elapsed);
        if (e.multipv > 1) std::printf("multipv %d ", i + 1);
        std::printf("pv ");
        print_pv(e, line.pv);
        std::fputc('\n', stdout);
    }
}

// The answer to "go": the best move and, when known, the expected reply.
void print_best_move(Engine& e, Move best, Move ponder) {
    if (e.protocol == PROTOCOL_XBOARD) {
        xboard_play_move(e, best, ponder);
        return;
    }
    if (e.protocol != PROTOCOL_UCI) return;
    if (!best) {
        std::printf("info string ERROR: no best move\n");
        return;
    }
    std::printf("bestmove ");
    print_move(stdout, best, e.position, e.fen_version);
    if (ponder) {
        std::printf(" ponder ");
        print_move(stdout, ponder, e.position, e.fen_version);
    }
    std::fputc('\n', stdout);
}

// Seven lines on how the tables, the pruning and the re-searches fared.
void report_statistics(Engine& e) {
    const char* p;
    if (e.protocol == PROTOCOL_UCI)
        p = "info string ";
    else if (e.protocol == PROTOCOL_XBOARD)
        p = "# ";
    else
        return;
    const SearchStats& s = e.stats;
    std::printf("%sTransposition Table: [Hits %llu (%.2f%%) | Moves %llu (%.2f%%) | IID calls: %llu (%.2f%%)]\n", p,
                ull(s.tt_hits), percent(s.tt_hits, s.nodes), ull(s.tt_moves), percent(s.tt_moves, s.nodes),
                ull(s.iid_calls), percent(s.iid_calls, s.nodes));
    std::printf("%sEvaluation:          [Calls %llu | Cache hits %llu (%.2f%%)]\n", p, ull(s.eval_calls),
                ull(s.eval_cache_hits), percent(s.eval_cache_hits, s.eval_calls));
    std::printf("%sPawn evaluation:     [Calls %llu | Cache hits %llu (%.2f%%)]\n", p, ull(s.pawn_eval_calls),
                ull(s.pawn_cache_hits), percent(s.pawn_cache_hits, s.pawn_eval_calls));
    std::printf("%sNull move:           [Tries %llu | Cutoffs %llu (%.2f%%)]\n", p, ull(s.null_tries),
                ull(s.null_cutoffs), percent(s.null_cutoffs, s.null_tries));
    std::printf("%sReductions:          [LMR %llu (%.2f%%) | Futility %llu (%.2f%%) | Razoring %llu (%.2f%%)]\n", p,
                ull(s.lmr_reductions), percent(s.lmr_reductions, s.nodes), ull(s.futility_prunes),
                percent(s.futility_prunes, s.nodes), ull(s.razoring_prunes), percent(s.razoring_prunes, s.nodes));
    std::printf("%sFail High:           [PV %llu (%.2f%%) | LMR %llu (%.2f%%)]\n", p, ull(s.pv_fail_highs),
                percent(s.pv_fail_highs, s.pv_zw_searches), ull(s.lmr_fail_highs),
                percent(s.lmr_fail_highs, s.lmr_reductions));
    std::printf("%sQuiescence Nodes:    [%llu (%.2f%%)]\n", p, ull(s.quiescence_nodes),
                percent(s.quiescence_nodes, s.nodes));
}

// A line read by the polling of a running search goes to the protocol's
// handler; while no protocol speaks (the silent bench) it waits in the queue.
// Each protocol refuses a line that was too long in its own words, as its
// loop does.
void handle_input_line(Engine& e) {
    if (e.protocol == PROTOCOL_UCI) {
        uci_handle_line(e);
    } else if (e.protocol == PROTOCOL_XBOARD) {
        xboard_handle_line(e);
    } else if (e.line_too_long) {
        e.line_too_long = false;
        std::printf("%s Error: line too long\n", diagnostic_prefix(e));
    } else {
        defer_line(e, e.input_line);
    }
}

// "info string" under UCI, "#" otherwise.
const char* diagnostic_prefix(const Engine& e) { return e.protocol == PROTOCOL_UCI ? "info string" : "#"; }
