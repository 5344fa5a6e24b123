// The game clocks under xboard: each side's time and moves to the next
// control, switched as moves are made, noted per ply so that undo can put
// them back, and handed to the search as its limits.
#include "protocol/xboard/clock.h"

#include <algorithm>
#include <cstdint>

#include "core/platform.h"
#include "search/search.h"

namespace {

// A line read by the polling of a running search has waited in the input
// since some moment after the previous poll: half a polling interval at the
// search's speed is the expected wait. The interface's clock ran meanwhile.
int32_t input_wait(const Engine& e) {
    if (!e.searching || e.stats.nodes == 0 || e.limits.elapsed <= 0) return 0;
    int64_t wait = int64_t(e.limits.elapsed) * int64_t(POLL_INTERVAL_NODES / 2) / int64_t(e.stats.nodes);
    return int32_t(std::min<int64_t>(wait, e.limits.elapsed));
}

// The clock bookkeeping of clock_after_move, with the clocks switched at t.
void switch_clocks(Engine& e, int colour, int32_t t) {
    XboardGame& g = *e.xboard_game;
    XboardClock& clock = g.clock[colour];
    const XboardLevel& level = g.level[colour];
    // Sums in 64 bits, saturated: absurd levels must not wrap the clock around.
    auto saturated = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (level.mps != 0) {
        if (clock.moves_left <= 1) {
            clock.moves_left = level.mps;
            clock.time_left = saturated(int64_t(clock.time_left) + level.base);
        } else {
            --clock.moves_left;
        }
    }
    if (clock.running)
        clock.time_left =
            saturated(int64_t(clock.time_left) + level.increment - ms_between(e.limits.start_time, t));
    clock.running = false;
    g.clock[other(colour)].running = true;
    e.limits.start_time = t;
}

}  // namespace


void clock_after_move(Engine& e, int colour) { switch_clocks(e, colour, now_ms()); }

void record_clocks(XboardGame& g) {
    XboardClockRecord& record = g.clock_history[g.position.undo_count];
    for (int c = WHITE; c <= BLACK; ++c) {
        record.time_left[c] = g.clock[c].time_left;
        record.moves_left[c] = g.clock[c].moves_left;
    }
}

void limits_from_clocks(Engine& e) {
    const XboardGame& g = *e.xboard_game;
    SearchLimits& l = e.limits;
    l.wtime = g.clock[WHITE].time_left;
    l.btime = g.clock[BLACK].time_left;
    l.winc = g.level[WHITE].increment;
    l.binc = g.level[BLACK].increment;
    l.movestogo = g.clock[e.position.side].moves_left;
    l.movetime = g.move_time;
    // Under a level the clocks always limit the search, also once they have
    // run out (then the engine moves at once); "st" limits it by movetime. A
    // level of no time at all (one interface sends "level 40 0 0" whatever
    // its dialog says) leaves an empty clock too, unless a depth limit is all
    // the interface wants: a game search never runs without any limit.
    const bool empty_clock = g.timeless_level && l.depth <= 0;
    for (int c = WHITE; c <= BLACK; ++c)
        l.time_given[c] =
            g.move_time == 0 && (g.level[c].base != 0 || g.level[c].increment != 0 || empty_clock);
    l.clockless = empty_clock && g.move_time == 0;
}

void clock_after_opponent_move(Engine& e, int colour) {
    switch_clocks(e, colour, int32_t(uint32_t(now_ms()) - uint32_t(input_wait(e))));
}
