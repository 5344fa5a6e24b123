// What the engine says under xboard while and after it thinks: one thinking
// line per completed iteration, and its own move with the start of pondering.
#include <cstdio>
#include <cstdlib>

#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "protocol/xboard/xboard.h"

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

// One thinking line per completed iteration: depth, score, time in
// centiseconds, nodes and the principal variation.
void thinking_line(Engine& e) {
    XboardGame& g = *e.xboard_game;
    if (!g.post) return;
    const PvLine& line = e.pv_lines[0];
    char text[16 + 6 * MAX_PLY + 64];
    int n = std::snprintf(text, sizeof text, "%3d %6d %10d %10llu ", line.depth, xboard_score(line.score), e.limits.elapsed / 10,
                          static_cast<unsigned long long>(e.stats.nodes));
    // A mate line is cut at the mate: no moves past the mated position.
    int shown = MAX_PLY;
    int magnitude = std::abs(line.score);
    if (magnitude >= MATE_BOUND && MATE_SCORE - magnitude < shown) shown = MATE_SCORE - magnitude;
    for (int i = 0; i < shown && line.pv[i]; ++i) {
        move_to_text(text + n, line.pv[i], e.position, e.fen_version);
        while (text[n]) ++n;
        text[n++] = ' ';
    }
    text[n++] = '\n';
    std::fwrite(text, 1, size_t(n), stdout);
    if (g.mode == XboardMode::Analyzing && line.pv[0]) move_to_text(g.hint, line.pv[0], e.position, e.fen_version);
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

const SearchOutput XBOARD_OUTPUT = {nullptr, nullptr, thinking_line, xboard_play_move, xboard_handle_line, "#"};
