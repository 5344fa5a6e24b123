// What a search prints under UCI: the current root move, progress and
// result lines, and "bestmove"; the table the UCI loop gives the search.
#include <cstdio>

#include "moves/move_text.h"
#include "protocol/uci/uci.h"
#include "search/line.h"
#include "search/tt.h"

namespace {

using ull = unsigned long long;

// Nodes per second; a search that took no measurable time reports 0.
double nodes_per_second(const Engine& e) {
    return e.limits.elapsed > 0 ? double(e.stats.nodes) * 1000.0 / e.limits.elapsed : 0.0;
}

// Depth, time, nodes, speed and table fill of the search so far; the
// tablebase hits too while there are tables to probe.
void progress_line(Engine& e) {
    std::printf("info depth %d time %d nodes %llu nps %.0f hashfull %.0f", e.iteration_depth, e.limits.elapsed,
                ull(e.stats.nodes), nodes_per_second(e), hashfull(e));
    if (e.tb_pieces) std::printf(" tbhits %llu", ull(e.stats.tb_hits));
    std::fputc('\n', stdout);
}

// A result line's moves, continued from the table, each followed by a space.
void print_pv(Engine& e, const PvLine& line) {
    Move moves[MAX_PLY];
    const int n = full_line(e, line, moves);
    for (int i = 0; i < n; ++i) {
        print_move(stdout, moves[i], e.position, e.fen_version);
        std::fputc(' ', stdout);
    }
}

// The root move about to be searched (the search asks from Info_Depth on).
void current_move_line(Engine& e, int number, Move m) {
    std::printf("info currmovenumber %d currmove ", number);
    print_move(stdout, m, e.position, e.fen_version);
    std::fputc('\n', stdout);
}

// One line per result line that a root move filled: score (centipawns or
// moves to mate), depth, nodes, time, speed and table fill, the MultiPV
// number when several lines are wanted, and the principal variation. Some
// interfaces (Scid's engine window) read speed and fill only from lines that
// carry a principal variation, so they stand here as on the progress line.
// A limited level shows the one line of the move it would play: a score
// graph or an annotation then describes the move made.
void iteration_lines(Engine& e) {
    progress_line(e);
    int lines = e.multipv < 1 ? 1 : e.multipv > MAX_PV_LINES ? MAX_PV_LINES : e.multipv;
    if (e.level.on) lines = 1;
    for (int i = 0; i < lines; ++i) {
        const PvLine& line = e.pv_lines[i];
        if (line.depth == 0) continue;  // fewer root moves than lines
        if (line.score > -MATE_BOUND && line.score < MATE_BOUND) {
            std::printf("info score cp %d", line.score);
        } else {
            int moves = line.score > 0 ? moves_to_mate(line.score) : -moves_to_mated(line.score);
            std::printf("info score mate %d", moves);
        }
        std::printf(" depth %d nodes %llu time %d nps %.0f hashfull %.0f ", line.depth, ull(e.stats.nodes),
                    e.limits.elapsed, nodes_per_second(e), hashfull(e));
        if (lines > 1) std::printf("multipv %d ", i + 1);
        std::printf("pv ");
        print_pv(e, line);
        std::fputc('\n', stdout);
    }
}

// The answer to "go": the best move and, when known, the expected reply.
void best_move_line(Engine& e, Move best, Move ponder) {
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

}  // namespace

// A line read by the polling of a running search goes to the UCI line
// handler, which refuses a line that was too long as the loop does.
const SearchOutput UCI_OUTPUT = {current_move_line, progress_line, iteration_lines, best_move_line, uci_handle_line,
                                 "info string"};
