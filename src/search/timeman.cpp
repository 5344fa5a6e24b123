// Time management: one budget per search from the clock of the side to move,
// always leaving a safety margin on that clock, and the ponder-hit shift.
#include "search/timeman.h"

#include <algorithm>
#include <cstdio>

#include "core/platform.h"
#include "search/report.h"

namespace {

// Time the engine loses outside its own count (output, the interface, the
// operating system) on every move.
constexpr int OVERHEAD_MS = 30;

}  // namespace

// Sets start_time and, unless the search is infinite, the budget and reserve.
void allocate_time(Engine& e) {
    SearchLimits& l = e.limits;
    l.start_time = now_ms();
    e.root_side = e.position.side;
    if (l.infinite) return;
    const int side = e.root_side;
    const int time = side == WHITE ? l.wtime : l.btime;
    const int inc = side == WHITE ? l.winc : l.binc;
    if (l.movetime > 0) {
        l.budget = std::max(1, l.movetime - OVERHEAD_MS);
    } else {
        const int64_t divisor = l.movestogo > 0 ? int64_t(l.movestogo) + 1 : 30;
        l.budget = int32_t(time / divisor + inc / 2);
        if (l.time_given[side]) {
            // Never plan to use the whole clock: keep the overhead plus a
            // twentieth of what is left, and move at once on an empty clock.
            const int margin = OVERHEAD_MS + time / 20;
            l.budget = time <= 0 ? 1 : std::max(1, std::min(l.budget, time - margin));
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
// the side to move at the root), it is exceeded, and the search is neither
// pondering nor infinite.
bool time_up(const Engine& e) {
    const SearchLimits& l = e.limits;
    const bool limited = l.movetime > 0 || l.time_given[e.root_side & 1];
    return limited && l.elapsed > l.budget && !e.pondering && !l.infinite;
}

// The opponent played the expected move: the budget now counts from here.
void ponder_hit(Engine& e) {
    e.pondering = false;
    // Saturated: a budget from an absurd clock must not wrap around.
    const int64_t budget = int64_t(e.limits.budget) + int32_t(uint32_t(now_ms()) - uint32_t(e.limits.start_time));
    e.limits.budget = int32_t(std::clamp<int64_t>(budget, INT32_MIN, INT32_MAX));
}
