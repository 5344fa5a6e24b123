// Time management: one budget per search from the clock of the side to move,
// always leaving a safety margin on that clock, and the ponder-hit shift.
#include "search/timeman.h"

#include <algorithm>
#include <cstdio>

#include "core/platform.h"
#include "search/report.h"

namespace {

// Moves assumed still to come when the time control names none (sudden
// death): the divisor of the clock.
constexpr int SUDDEN_DEATH_MOVES = 30;

}  // namespace

// Sets start_time and, unless the search is infinite, the budget and reserve.
// Every move costs its budget plus the Move Overhead (time the interface and
// the pipe take, outside the engine's count), so the overhead of every move
// still to be played in the time control is set aside before the clock is
// divided: the clock then lasts the whole control.
void allocate_time(Engine& e) {
    SearchLimits& l = e.limits;
    l.start_time = now_ms();
    e.root_side = e.position.side;
    if (l.infinite) return;
    const int side = e.root_side;
    const int time = side == WHITE ? l.wtime : l.btime;
    const int inc = side == WHITE ? l.winc : l.binc;
    const int overhead = std::clamp(e.move_overhead, 0, MAX_MOVE_OVERHEAD_MS);
    if (l.movetime > 0) {
        l.budget = std::max(1, l.movetime - overhead);
    } else {
        const int64_t moves = l.movestogo > 0 ? int64_t(l.movestogo) : SUDDEN_DEATH_MOVES;
        const int64_t divisor = l.movestogo > 0 ? moves + 1 : SUDDEN_DEATH_MOVES;
        // The half of each increment the budget does not spend pays towards
        // that move's overhead; the clock carries only the rest.
        const int64_t carried = std::max<int64_t>(0, int64_t(overhead) - inc / 2);
        const int64_t usable = std::max<int64_t>(0, int64_t(time) - carried * moves);
        l.budget = int32_t(usable / divisor + inc / 2);
        if (l.time_given[side]) {
            // Never plan to use the whole clock: keep the overhead plus a
            // twentieth of what is left, and move at once on an empty clock.
            const int64_t margin = int64_t(overhead) + time / 20;
            l.budget = time <= 0 ? 1 : int32_t(std::max<int64_t>(1, std::min<int64_t>(l.budget, time - margin)));
        }
    }
    l.reserve = l.budget / 4 + inc / 4;
    if (e.debug && e.output.prefix) {
        const char* prefix = e.output.prefix;
        std::printf("%s Time allocation:\n", prefix);
        std::printf("%s Budget: %d Reserve: %d (%d moves to go)\n", prefix, l.budget, l.reserve,
                    l.movestogo > 0 ? l.movestogo : 0);
        std::printf("%s White : %d / %d\n", prefix, l.wtime, l.winc);
        std::printf("%s Black : %d / %d\n", prefix, l.btime, l.binc);
    }
}

// The budget is spent: a time limit exists (a fixed move time or a clock for
// the side to move at the root), it is exceeded (a single legal move needs no
// time at all), and the search is neither pondering nor infinite.
bool time_up(const Engine& e) {
    const SearchLimits& l = e.limits;
    const bool limited = l.movetime > 0 || l.time_given[e.root_side & 1];
    return limited && (l.single_move || l.elapsed > l.budget) && !e.pondering && !l.infinite;
}

// The opponent played the expected move: the budget now counts from here.
void ponder_hit(Engine& e) {
    e.pondering = false;
    // Saturated: a budget from an absurd clock must not wrap around.
    const int64_t budget = int64_t(e.limits.budget) + int32_t(uint32_t(now_ms()) - uint32_t(e.limits.start_time));
    e.limits.budget = int32_t(std::clamp<int64_t>(budget, INT32_MIN, INT32_MAX));
}
