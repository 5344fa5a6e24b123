// A limited level errs as a person does, by oversight, never by choice: it
// plays the move its own search thinks best, or one it cannot tell from the
// best. What makes it weaker is what that search does not see: a node budget
// (a shorter horizon, so deep tactics and long plans are beyond it), some of
// the opponent's moves at each node not considered (a capture, a threat; more
// of them in a busy position), at the lowest levels some of its own moves
// not seen at all (a mate in one, a piece to take), and a judgement of each
// position that is off by up to the noise, the same each time the search
// meets that position. A move it has seen to lose a piece is never played.
#include "search/level.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "moves/move_text.h"

namespace {

// The levels at a glance. How they were measured, and the settings before,
// is in doc/levels.md. Up to LEVEL_CLASSIC_ELO_MAX, with the classic
// evaluation (from 1900 up as the 1900 row):
constexpr LevelSettings LEVELS[] = {
    // elo    nodes  blind  root_blind  noise  tie  lines
    {500, 1500, 480, 150, 170, 20, 3},
    {700, 3000, 350, 80, 115, 20, 3},
    {900, 4500, 300, 30, 100, 15, 3},
    {1000, 7000, 250, 0, 84, 15, 3},
    {1200, 26000, 155, 0, 56, 10, 3},
    {1400, 60000, 125, 0, 45, 10, 3},
    {1700, 500000, 60, 0, 25, 5, 3},
    {1900, 3000000, 15, 0, 8, 5, 3},
};
// Above it, with the network: a strong player's errors are those of a
// shorter horizon, so the node budget alone sets the strength, and the level
// plays its search's best move from one line, as full strength does. The
// budget rises towards the top (where full strength itself plays), whose row
// is set so that the last iteration, which runs to its end past the budget,
// brings a search to about full strength's nodes per move at 60+0.6 (some 5
// million here); the middle row is measured.
constexpr LevelSettings NETWORK_LEVELS[] = {
    // elo                   nodes  blind  root_blind  noise  tie  lines
    {LEVEL_CLASSIC_ELO_MAX, 150000, 0, 0, 0, 0, 1},
    {2050, 600000, 0, 0, 0, 0, 1},
    {LEVEL_ELO_MAX, 3000000, 0, 0, 0, 0, 1},
};
static_assert(NETWORK_LEVELS[1].elo > LEVEL_CLASSIC_ELO_MAX && NETWORK_LEVELS[1].elo < LEVEL_ELO_MAX);

// From here up a recapture at the root is always seen: a player past the
// first steps never misses taking back.
constexpr int RECAPTURE_LEVEL = 700;
// Scores this far apart are told apart at once: the answer comes after a
// quarter of the time when the best leads the next by this much.
constexpr int CLEAR_GAP = 150;

// Whether m takes back on the square where the opponent's last move captured.
bool is_recapture(const Position& pos, Move m) {
    if (pos.undo_count == 0 || !captured_piece(m)) return false;
    const Move last = pos.undo_stack[pos.undo_count - 1].move;
    return !is_special(last) && captured_piece(last) && to_square(last) == to_square(m);
}

int between(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

// The settings of elo from a table of at least two rows, clamped to its ends.
template <size_t N>
LevelSettings from_table(const LevelSettings (&table)[N], int elo) {
    const LevelSettings* row = table;
    while (row + 2 < std::end(table) && elo >= row[1].elo) ++row;
    const LevelSettings& a = row[0];
    const LevelSettings& b = row[1];
    const double t = std::clamp(double(elo - a.elo) / (b.elo - a.elo), 0.0, 1.0);
    LevelSettings s;
    s.elo = elo;
    s.nodes = uint64_t(std::llround(double(a.nodes) * std::pow(double(b.nodes) / double(a.nodes), t)));
    s.blind = between(a.blind, b.blind, t);
    s.root_blind = between(a.root_blind, b.root_blind, t);
    s.noise = between(a.noise, b.noise, t);
    s.tie = between(a.tie, b.tie, t);
    s.lines = a.lines;
    return s;
}

}  // namespace

LevelSettings level_settings(int elo) {
    elo = std::clamp(elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    return elo > LEVEL_CLASSIC_ELO_MAX ? from_table(NETWORK_LEVELS, elo) : from_table(LEVELS, elo);
}

int start_level(Engine& e) {
    const LevelSettings s = level_settings(e.uci_elo);
    LevelSearch& l = e.level;
    l.on = true;
    l.nodes = s.nodes;
    l.lines = s.lines;
    l.blind = s.blind;
    l.root_blind = s.root_blind;
    l.noise = s.noise;
    l.tie = s.tie;
    l.keep_recaptures = s.elo >= RECAPTURE_LEVEL;
    l.seed = splitmix64(e.random_state);
    l.draw = splitmix64(e.random_state);
    l.count = l.depth = l.chosen = 0;
    if (e.debug && e.output.prefix)
        std::printf("%s Level %d: nodes %llu, overlooks %d of 1000 replies and %d of 1000 own moves, noise %d cp\n",
                    e.output.prefix, e.uci_elo, static_cast<unsigned long long>(l.nodes), l.blind, l.root_blind,
                    l.noise);
    return l.lines;
}

void overlook_root_moves(Engine& e, MoveList& list) {
    const LevelSearch& l = e.level;
    if (!l.root_blind || e.limits.searchmoves_given || e.position.in_check) return;
    MoveEntry* kept = list.begin;
    for (MoveEntry* p = list.begin; p != list.end; ++p) {
        const bool seen = (l.keep_recaptures && is_recapture(e.position, p->move)) ||
                          int(level_hash(l, e.position.hash_key, p->move) % 1000) >= l.root_blind;
        if (seen) *kept++ = *p;
    }
    if (kept != list.begin) list.end = kept;  // a player always sees some move
}

bool level_iteration_done(Engine& e, int lines) {
    LevelSearch& l = e.level;
    l.count = 0;
    l.depth = e.iteration_depth;
    for (int i = 0; i < lines; ++i) {
        const PvLine& line = e.pv_lines[i];
        if (line.depth != l.depth || !line.pv[0]) break;
        l.moves[l.count] = line.pv[0];
        l.replies[l.count] = line.pv[1];
        l.scores[l.count] = line.score;
        ++l.count;
    }
    // Among the candidates the level cannot tell from the best, the one
    // this search's draw points at, for every iteration of the search.
    int ties = 1;
    while (ties < l.count && l.scores[0] < MATE_BOUND && l.scores[0] - l.scores[ties] <= l.tie) ++ties;
    l.chosen = int((l.draw >> 11) % uint64_t(ties));
    // A sure recapture against a move that only looks as good by a margin
    // the level's own judgement could be off by: a player takes back.
    if (l.keep_recaptures && !is_recapture(e.position, l.moves[l.chosen]))
        for (int i = 0; i < l.count; ++i)
            if (is_recapture(e.position, l.moves[i]) && l.scores[0] - l.scores[i] <= 2 * l.noise + l.tie &&
                l.scores[0] < MATE_BOUND) {
                l.chosen = i;
                break;
            }
    if (l.chosen) std::swap(e.pv_lines[0], e.pv_lines[l.chosen]);
    return e.stats.nodes >= l.nodes;
}

int32_t level_answer_time(const Engine& e) {
    const SearchLimits& s = e.limits;
    const LevelSearch& l = e.level;
    const bool limited = s.movetime > 0 || s.time_given[e.root_side & 1];
    if (!limited || s.single_move || l.count == 0) return 0;
    const int gap = l.count > 1 ? l.scores[0] - l.scores[1] : CLEAR_GAP;
    const bool mate_in_one = l.scores[0] == MATE_SCORE - 1;
    // The level plays a recapture only as its best, or as the sure thing
    // beside a move no better: the one everybody makes, at once.
    if (mate_in_one || is_recapture(e.position, l.moves[l.chosen])) return s.budget / 10;
    const int close = CLEAR_GAP - std::clamp(gap, 0, CLEAR_GAP);
    return int32_t(int64_t(s.budget) * (CLEAR_GAP + 3 * close) / (4 * CLEAR_GAP));
}

bool choose_level_move(Engine& e, Move& best, Move& ponder) {
    const LevelSearch& l = e.level;
    if (l.count == 0) return false;
    best = l.moves[l.chosen];
    ponder = l.replies[l.chosen];
    if (e.debug && e.output.prefix) {
        std::printf("%s Level %d: plays ", e.output.prefix, e.uci_elo);
        print_move(stdout, best, e.position, e.fen_version);
        std::printf(" (candidate %d of %d, depth %d, %d cp below the best)\n", l.chosen + 1, l.count, l.depth,
                    l.scores[0] - l.scores[l.chosen]);
    }
    return true;
}
