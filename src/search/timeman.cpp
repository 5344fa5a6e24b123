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

// Sets start_time and, unless the search is infinite, the budget.
// The clock is divided among the moves still to come, after the Move
// Overhead (the time the interface and the pipe take, outside the engine's
// count) of this one move is taken off it: the overhead is a margin on each
// move's limit, paid again by every move out of the clock as it then stands.
// With both a clock and a fixed move time, the earlier of the two limits wins.
void allocate_time(Engine& e) {
    SearchLimits& l = e.limits;
    l.start_time = now_ms();
    e.root_side = e.position.side;
    if (l.infinite) return;
    const int side = e.root_side;
    const int64_t time = side == WHITE ? l.wtime : l.btime;
    const int64_t inc = side == WHITE ? l.winc : l.binc;
    const int overhead = std::clamp(e.move_overhead, 0, MAX_MOVE_OVERHEAD_MS);
    int64_t budget = 0;
    if (l.time_given[side]) {
        const int64_t divisor = l.movestogo > 0 ? int64_t(l.movestogo) + 1 : SUDDEN_DEATH_MOVES;
        const int64_t usable = std::max<int64_t>(0, time - overhead);
        // Never plan to use the whole clock: keep the overhead plus a
        // twentieth of what is left, and move at once on an empty clock.
        const int64_t cap = time - overhead - time / 20;
        budget = time <= 0 ? 1 : std::max<int64_t>(1, std::min(usable / divisor + inc / 2, cap));
    }
    if (l.movetime > 0) {
        const int64_t fixed = std::max(1, l.movetime - overhead);
        budget = budget > 0 ? std::min(budget, fixed) : fixed;
    }
    l.budget = int32_t(std::min<int64_t>(budget, INT32_MAX));
    if (e.debug && e.output.prefix) {
        // The reserve is a figure for the reader only (a quarter of the
        // budget and of the increment): nothing in the search reads it.
        const char* prefix = e.output.prefix;
        std::printf("%s Time allocation:\n", prefix);
        std::printf("%s Budget: %d Reserve: %d (%d moves to go)\n", prefix, l.budget, int32_t(l.budget / 4 + inc / 4),
                    l.movestogo > 0 ? l.movestogo : 0);
        std::printf("%s White : %d / %d\n", prefix, l.wtime, l.winc);
        std::printf("%s Black : %d / %d\n", prefix, l.btime, l.binc);
    }
}

bool time_limited(const Engine& e) {
    const SearchLimits& l = e.limits;
    return (l.movetime > 0 || l.time_given[e.root_side & 1]) && !e.pondering && !l.infinite;
}

// The budget is spent, or a single legal move (which needs no time at all)
// has had its first iteration. Iteration 1 itself is stopped too: the root
// then answers with the best move it has, at worst the first legal one.
bool time_up(const Engine& e) {
    const SearchLimits& l = e.limits;
    return time_limited(e) && (l.elapsed > l.budget || (l.single_move && e.iteration_depth > 1));
}

bool clock_nearly_out(const Engine& e) {
    const SearchLimits& l = e.limits;
    const int side = e.position.side;
    if (l.infinite || e.pondering || !l.time_given[side] || l.clockless) return false;
    const int overhead = std::clamp(e.move_overhead, 0, MAX_MOVE_OVERHEAD_MS);
    return int64_t(side == WHITE ? l.wtime : l.btime) - overhead < TINY_CLOCK_MS;
}

void update_elapsed(Engine& e) { e.limits.elapsed = ms_between(e.limits.start_time, now_ms()); }

// The opponent played the expected move: the budget now counts from here.
void ponder_hit(Engine& e) {
    e.pondering = false;
    // Saturated: a budget from an absurd clock must not wrap around.
    const int64_t budget = int64_t(e.limits.budget) + ms_between(e.limits.start_time, now_ms());
    e.limits.budget = int32_t(std::clamp<int64_t>(budget, INT32_MIN, INT32_MAX));
}
