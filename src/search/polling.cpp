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

// Hands one pending input line to the protocol: true when a line (or the
// end of input) was taken. The bytes of a line whose end has not come yet
// wait in the reader, and nothing is read while the queue of held-back
// commands could not take one more. Once the input has ended a search that
// would otherwise never end (infinite, pondering, or without any limit) is
// stopped: also one that started after the end, from a command held back
// while the previous search ran.
bool poll_input(Engine& e) {
    if (!e.output.input_line) return false;
    bool taken = false;
    if (!e.input_closed && deferred_room(e)) {
        switch (poll_line(e.reader, e.input_line, INPUT_LINE_SIZE)) {
            case ReadStatus::Ok:
                e.line_too_long = false;
                e.output.input_line(e);
                taken = true;
                break;
            case ReadStatus::TooLong:
                e.line_too_long = true;
                e.output.input_line(e);
                e.line_too_long = false;
                taken = true;
                break;
            case ReadStatus::Eof:
                e.input_closed = true;
                taken = true;
                break;
            case ReadStatus::Partial: break;
        }
    }
    if (e.input_closed && (e.limits.infinite || e.pondering || !has_limit(e))) e.stop_search = true;
    return taken;
}

// One step of a wait with the search over: false once nothing could end the
// wait any more (no input handler, or the input has ended); else one line
// read, or a millisecond's nap when none is there.
bool idle_poll(Engine& e) {
    if (!e.output.input_line || e.input_closed) return false;
    if (output_failed()) quit_engine(e);
    if (!poll_input(e)) sleep_ms(1);
    return true;
}

}  // namespace

// The interface still listening, the time test, the stop flag, one input
// line, and the periodic progress line.
// The clock stops the first iteration too: it usually costs well under a
// millisecond, but in a position of many queens, or while the first touches
// of fresh tables stall, it can take longer than the whole clock; the root
// then has at least its first legal move to answer with.
void periodic_check(Engine& e, int ply) {
    if (output_failed()) quit_engine(e);
    update_elapsed(e);
    if (time_up(e)) e.stop_search = true;
    if (e.stop_search) abort_search(e, ply);
    const uint64_t n = e.stats.nodes;
    poll_input(e);
    if (e.stop_search) abort_search(e, ply);
    if ((n & ((uint64_t(1) << 21) - 1)) == 0 && n != e.progress_nodes && e.iteration_depth >= e.info_depth) {
        e.progress_nodes = n;
        report_progress(e);
    }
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
    while (!e.stop_search && (e.limits.infinite || e.pondering) && idle_poll(e)) {
    }
}

// Polls the input until the search's clock shows elapsed_ms: a stop, the end
// of input or a lost interface ends the wait sooner.
void pause_until(Engine& e, int32_t elapsed_ms) {
    while (!e.stop_search && ms_between(e.limits.start_time, now_ms()) < elapsed_ms && idle_poll(e)) {
    }
}
