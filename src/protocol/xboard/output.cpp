// What the engine says under xboard while and after it thinks: one thinking
// line per completed iteration, and its own move with the start of pondering.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "protocol/xboard/clock.h"
#include "protocol/xboard/xboard.h"
#include "search/line.h"
#include "search/timeman.h"

namespace {

// The interface's clock also counts the way of each move through the pipe
// and the interface's own handling of it, which the engine cannot see.
constexpr int32_t INTERFACE_LAG_MS = 5;

// The interface's form of a score: centipawns, or 100000 + N for a mate in
// N moves and -100000 - N for mated in N moves (N counted as under UCI).
int32_t xboard_score(int32_t score) {
    if (score >= MATE_BOUND) return 100000 + moves_to_mate(score);
    if (score <= -MATE_BOUND) return -100000 - moves_to_mated(score);
    return score;
}

// A thinking line: depth, score, time in centiseconds, nodes and the moves.
void print_thinking(const Engine& e, int depth, int score, int32_t elapsed_ms, uint64_t nodes, const Move* moves,
                    int count) {
    char text[16 + 6 * MAX_PLY + 64];
    int n = std::snprintf(text, sizeof text, "%3d %6d %10d %10llu ", depth, xboard_score(score), elapsed_ms / 10,
                          static_cast<unsigned long long>(nodes));
    for (int i = 0; i < count; ++i) {
        move_to_text(text + n, moves[i], e.position, e.fen_version);
        while (text[n]) ++n;
        text[n++] = ' ';
    }
    text[n++] = '\n';
    std::fwrite(text, 1, size_t(n), stdout);
}

// One thinking line per result line (MultiPV) of a completed iteration, each
// line continued from the table; the best line's first move is the hint.
void thinking_lines(Engine& e) {
    XboardGame& g = *e.xboard_game;
    if (!g.post) return;
    // A limited level shows the one line of the move it would play.
    const int lines = e.level.on ? 1 : std::clamp(e.multipv, 1, MAX_PV_LINES);
    for (int i = 0; i < lines; ++i) {
        const PvLine& line = e.pv_lines[i];
        if (i > 0 && line.depth == 0) continue;  // fewer root moves than lines
        Move moves[MAX_PLY];
        int count = full_line(e, line, moves);
        // A mate line is cut at the mate: no moves past the mated position.
        const int magnitude = std::abs(line.score);
        if (magnitude >= MATE_BOUND) count = std::min(count, MATE_SCORE - magnitude);
        print_thinking(e, line.depth, line.score, e.limits.elapsed, e.stats.nodes, moves, count);
    }
    const Move best = e.pv_lines[0].pv[0];
    if (g.mode == XboardMode::Analyzing && best) move_to_text(g.hint, best, e.position, e.fen_version);
}

// The root move the search takes up next, for "." (stat01) in an analysis.
void note_current_move(Engine& e, int number, Move m) {
    XboardGame& g = *e.xboard_game;
    g.current_move_number = number;
    g.current_move = m;
}

}  // namespace

void xboard_play_move(Engine& e, Move best, Move ponder) {
    XboardGame& g = *e.xboard_game;
    if (g.mode != XboardMode::Thinking || g.discard_result || g.force) return;
    // The search ran on a copy of the game; a move that is not legal in the
    // game itself (or none at all) gives way to the first legal one.
    Move first_legal;
    if (!is_legal_move(g.position, best, &first_legal)) best = first_legal;
    g.mode = XboardMode::Idle;
    if (!best) return;
    char text[12];
    move_to_text(text, best, g.position, e.fen_version);
    if (g.position.undo_count >= XBOARD_GAME_LIMIT) {
        std::printf("Error (game too long): %s\n", text);
        return;
    }
    std::printf("move %s\n", text);
    XboardClock& clock = g.clock[g.position.side];
    const bool charged = clock.running;
    clock_after_move(e, g.position.side);
    if (charged && clock.time_left > INT32_MIN + INTERFACE_LAG_MS) clock.time_left -= INTERFACE_LAG_MS;
    make_move(g.position, best);
    record_clocks(g);
    if (g.ponder_after_move && ponder && is_legal_move(g.position, ponder)) {
        move_to_text(g.hint, ponder, g.position, e.fen_version);
        g.mode = XboardMode::Pondering;
        g.expected_move = ponder;
        g.search_current = false;
    }
}

void xboard_no_moves_line(Engine& e) {
    if (!e.xboard_game->post) return;
    print_thinking(e, 0, e.position.in_check ? -MATE_SCORE : 0, 0, 0, nullptr, 0);
}

void xboard_search_status(Engine& e) {
    const XboardGame& g = *e.xboard_game;
    if (!g.current_move_number) return;
    const MoveList& root = e.ply_frames[0].moves;
    const int total = int(root.end - root.begin);
    char name[12];
    move_to_text(name, g.current_move, g.position, e.fen_version);
    update_elapsed(e);
    std::printf("stat01: %d %llu %d %d %d %s\n", e.limits.elapsed / 10, static_cast<unsigned long long>(e.stats.nodes),
                e.iteration_depth, std::max(total - g.current_move_number, 0), total, name);
}

const SearchOutput XBOARD_OUTPUT = {note_current_move, nullptr, thinking_lines, xboard_play_move, xboard_handle_line,
                                    "#"};
