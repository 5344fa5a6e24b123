// What a running search does between nodes: the clock, the stop flag and at
// most one line of pending input per check, and the way out of the tree.
#include "core/platform.h"
#include "engine/tables.h"
#include "moves/makemove.h"
#include "search/control.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace {

// Whether the search ends by itself: a depth, node, mate or time limit. Once
// the input has ended nothing else could ever stop it.
bool has_limit(const Engine& e) {
    const SearchLimits& l = e.limits;
    return l.depth > 0 || l.nodes > 0 || l.mate > 0 || l.movetime > 0 || l.time_given[e.root_side & 1];
}

// Hands one pending input line to the protocol. Once the input has ended a
// search that would otherwise never end (infinite, pondering, or without any
// limit) is stopped: also one that started after the end, from a command
// held back while the previous search ran.
void poll_input(Engine& e) {
    if (!e.output.input_line) return;
    if (!e.input_closed && input_pending()) {
        switch (read_line(e.input_line, INPUT_LINE_SIZE)) {
            case ReadStatus::Ok:
                e.line_too_long = false;
                e.output.input_line(e);
                break;
            case ReadStatus::TooLong:
                e.line_too_long = true;
                e.output.input_line(e);
                e.line_too_long = false;
                break;
            case ReadStatus::Eof: e.input_closed = true; break;
        }
    }
    if (e.input_closed && (e.limits.infinite || e.pondering || !has_limit(e))) e.stop_search = true;
}

}  // namespace

// The interface still listening, the time test, the stop flag, one input
// line, and the periodic progress line.
// The clock never stops the first iteration: it costs well under a
// millisecond, and without it a nearly empty clock would play whichever root
// move happened to be searched first.
void periodic_check(Engine& e, int ply) {
    if (output_failed()) quit_engine(e);
    e.limits.elapsed = now_ms() - e.limits.start_time;
    if (e.iteration_depth > 1 && time_up(e)) e.stop_search = true;
    if (e.stop_search) abort_search(e, ply);
    const uint64_t n = e.stats.nodes;
    poll_input(e);
    if (e.stop_search) abort_search(e, ply);
    if ((n & ((uint64_t(1) << 21) - 1)) == 0 && e.iteration_depth >= e.info_depth)
        report_progress(e);
}

// Takes back every move of the path and leaves for search_root.
void abort_search(Engine& e, int ply) {
    for (int i = 0; i < ply; ++i) unmake_move(e.position);
    e.stop_search = true;
    throw SearchAborted{};
}

// Polls the input until the search is released: a stop, or (for a ponder
// search that is not infinite) the ponder hit.
void wait_for_release(Engine& e) {
    while (!e.stop_search && (e.limits.infinite || e.pondering)) {
        if (!e.output.input_line || e.input_closed) return;
        if (output_failed()) quit_engine(e);
        if (input_pending())
            poll_input(e);
        else
            sleep_ms(1);
    }
}

// Polls the input until the search's clock shows elapsed_ms: a stop, the end
// of input or a lost interface ends the wait sooner.
void pause_until(Engine& e, int32_t elapsed_ms) {
    while (!e.stop_search && now_ms() - e.limits.start_time < elapsed_ms) {
        if (!e.output.input_line || e.input_closed) return;
        if (output_failed()) quit_engine(e);
        if (input_pending())
            poll_input(e);
        else
            sleep_ms(1);
    }
}
