// A limited level plays like a weaker player rather than like a strong
// engine that blunders now and then: it looks less far (a node budget, so
// the deep tactics and long plans fall beyond its horizon) and chooses
// among the few moves that looked best to that shallow search, each with a
// weight that falls with its distance from the best. A move far better than
// the rest (a mate, a piece taken back) is always the one it plays above the
// lowest level: a beginner sees those too.
#include "search/level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/zobrist.h"
#include "moves/move_text.h"

namespace {

// Nodes at the top level; each 100 points below halve them down to the
// lowest level calibrated against another engine. Below it the levels step
// more gently (a halving every 200 points, a spread 8 centipawns wider every
// 100, and no more candidates): between two levels of this engine a wider
// choice weighs far more than between this engine and another.
constexpr double TOP_LEVEL_NODES = 8e6;
constexpr int TOP_LEVEL = 2000;  // where the node budget would reach TOP_LEVEL_NODES
constexpr double POINTS_PER_HALVING = 100.0;
constexpr int LOW_LEVEL = 1400;
constexpr double LOW_POINTS_PER_HALVING = 200.0;
constexpr int LOW_SPREAD_PER_100 = 8;
// Below 1000 fewer nodes hardly tell one weak level from the next; there
// the spread widens twice as fast.
constexpr int BEGINNER_LEVEL = 1000;
constexpr int BEGINNER_SPREAD_PER_100 = 16;
constexpr int BEGINNER_MARGIN_LEVEL = 800;
// Below 800 every 200 points add a candidate (a fifth from 600) and the
// spread stops widening: a novice weighs more of the moves he sees as
// equals, and once the node budget is down to a few thousand that is what
// still tells one weak level from the next. A candidate every 100 points
// made each 200-point step worth some 400 points, and the fifth candidate
// with the spread still widening some 250 to 300.
constexpr int NOVICE_POINTS_PER_LINE = 200;
// Below this difference to the best a candidate is always in the choice.
constexpr int MARGIN_CAP = 500;

// A uniform draw from [0, 1).
double level_draw(Engine& e) { return double(splitmix64(e.random_state) >> 11) * 0x1.0p-53; }

}  // namespace

LevelSettings level_settings(int elo) {
    elo = std::clamp(elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    const int below = TOP_LEVEL - std::max(elo, LOW_LEVEL);
    const int low = std::max(0, LOW_LEVEL - elo);
    LevelSettings s;
    s.nodes = uint64_t(TOP_LEVEL_NODES * std::exp2(-below / POINTS_PER_HALVING - low / LOW_POINTS_PER_HALVING));
    const int novice = std::max(0, BEGINNER_MARGIN_LEVEL - elo);
    s.lines = std::clamp(2 + below / 250 + novice / NOVICE_POINTS_PER_LINE, 2, MAX_PV_LINES);
    const int beginner = std::clamp(BEGINNER_LEVEL - elo, 0, BEGINNER_LEVEL - BEGINNER_MARGIN_LEVEL);
    const int learner = std::min(low, LOW_LEVEL - BEGINNER_LEVEL);
    s.spread = 5 + below / 6 + learner * LOW_SPREAD_PER_100 / 100 + beginner * BEGINNER_SPREAD_PER_100 / 100;
    // Below 800 the margin is 3 spreads uncapped (507 centipawns, still
    // short of a queen). The lowest level alone may overlook a clear win.
    if (elo == LEVEL_ELO_MIN)
        s.margin = 5 * s.spread;
    else
        s.margin = elo < BEGINNER_MARGIN_LEVEL ? 3 * s.spread : std::min(3 * s.spread, MARGIN_CAP);
    return s;
}

int start_level(Engine& e, int lines) {
    const LevelSettings s = level_settings(e.uci_elo);
    LevelSearch& l = e.level;
    l.on = true;
    l.nodes = s.nodes;
    l.lines = s.lines;
    l.spread = s.spread;
    l.margin = s.margin;
    l.count = l.depth = 0;
    if (e.debug && e.output.prefix)
        std::printf("%s Level %d: nodes %llu, candidates %d, spread %d cp, margin %d cp\n", e.output.prefix,
                    e.uci_elo, static_cast<unsigned long long>(l.nodes), l.lines, l.spread, l.margin);
    return std::max(lines, s.lines);
}

bool level_iteration_done(Engine& e, int lines) {
    LevelSearch& l = e.level;
    l.count = 0;
    l.depth = e.iteration_depth;
    for (int i = 0; i < lines; ++i) {
        const PvLine& line = e.pv_lines[i];
        if (line.depth != l.depth || !line.pv[0]) continue;
        l.moves[l.count] = line.pv[0];
        l.replies[l.count] = line.pv[1];
        l.scores[l.count] = line.score;
        ++l.count;
    }
    return e.stats.nodes >= l.nodes;
}

int32_t level_answer_time(const Engine& e) {
    const SearchLimits& l = e.limits;
    const bool limited = l.movetime > 0 || l.time_given[e.root_side & 1];
    return limited && !l.single_move ? l.budget / 2 : 0;
}

// Candidates within the margin of the best, weighted exp(-gap / spread); a
// mate the search found is played.
bool choose_level_move(Engine& e, Move& best, Move& ponder) {
    const LevelSearch& l = e.level;
    if (l.count == 0) return false;
    double weights[MAX_PV_LINES];
    double total = 0;
    int candidates = 0;
    for (int i = 0; i < l.count; ++i) {
        const int gap = l.scores[0] - l.scores[i];
        const bool allowed = i == 0 || (gap <= l.margin && l.scores[0] < MATE_BOUND);
        weights[i] = allowed ? std::exp(-double(gap) / l.spread) : 0.0;
        total += weights[i];
        candidates += allowed;
    }
    double draw = level_draw(e) * total;
    int chosen = 0;
    for (int i = 0; i < l.count; ++i) {
        if (weights[i] == 0.0) continue;
        chosen = i;
        if (draw < weights[i]) break;
        draw -= weights[i];
    }
    best = l.moves[chosen];
    ponder = l.replies[chosen];
    if (e.debug && e.output.prefix) {
        std::printf("%s Level %d: plays ", e.output.prefix, e.uci_elo);
        print_move(stdout, best, e.position, e.fen_version);
        std::printf(" (candidate %d of %d, depth %d, %d cp below the best)\n", chosen + 1, candidates, l.depth,
                    l.scores[0] - l.scores[chosen]);
    }
    return true;
}
