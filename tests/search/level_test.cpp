// Limited strength at fixed seeds: what the levels play and how often they
// find what a deep search finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "moves/makemove.h"
#include "search/level.h"
#include "search_fixture.h"

namespace {

// The move a search of the engine's position plays, as text.
std::string played(Engine& e) {
    EXPECT_TRUE(search_root(e));
    char text[8];
    move_to_text(text, e.best_move, e.position, FEN_STANDARD);
    return text;
}

// A fresh engine on fen at level elo (LEVEL_ELO_MAX: full strength) with
// the given seed and the network allowed, as the engine starts; depth caps
// every level, so that the test stays fast.
Engine& level_engine(const char* fen, int elo, uint64_t seed, int depth) {
    Engine& e = fresh_engine(fen);
    e.nnue_enabled = true;
    e.limit_strength = elo < LEVEL_ELO_MAX;
    e.uci_elo = elo;
    e.random_state = seed;
    e.limits.depth = depth;
    return e;
}

bool is_legal(Engine& e, Move m) {
    MoveList list;
    MoveEntry store[MAX_MOVES];
    movelist_init(list, store, e.position);
    generate_moves(list);
    for (const MoveEntry* p = list.begin; p != list.end; ++p)
        if (p->move == m) return true;
    return false;
}

constexpr const char* MIDDLEGAMES[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 6 11",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 14",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "8/pp3p1k/2p2q1p/3r1P2/5R2/7P/P1P1QP2/7K b - - 2 30",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
};

// The lowest level finds the move of a deep full-strength search less often
// than the highest limited level; every move either plays is legal.
TEST(Level, LowestFindsTheDeepBestMoveLessOftenThanTheHighest) {
    constexpr int SEEDS = 6;
    int lowest = 0, highest = 0;
    for (const char* fen : MIDDLEGAMES) {
        const std::string deep = played(level_engine(fen, LEVEL_ELO_MAX, 0, 9));
        for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
            Engine& low = level_engine(fen, LEVEL_ELO_MIN, seed, 6);
            lowest += played(low) == deep;
            EXPECT_TRUE(is_legal(low, low.best_move)) << fen;
            Engine& high = level_engine(fen, LEVEL_ELO_MAX - 50, seed, 6);
            highest += played(high) == deep;
            EXPECT_TRUE(is_legal(high, high.best_move)) << fen;
        }
    }
    EXPECT_LT(lowest, highest) << "lowest " << lowest << ", highest " << highest;
    EXPECT_GE(highest, int(std::size(MIDDLEGAMES)) * SEEDS / 2);
}

// Wins a beginner sees too are played at every level from 1000 up (below,
// the mate may go unseen now and then), with any seed: a mate in one, and
// taking back a queen that took a pawn.
TEST(Level, ClearWinsAreFoundFrom1000Up) {
    struct Row {
        const char* fen;
        const char* moves[2];
    } rows[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {"a1a8", "a1a8"}},
        {"rnb1kbnr/pppp1ppp/8/4p3/3q4/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4", {"f3d4", "d1d4"}},
    };
    for (const Row& r : rows)
        for (int elo : {1000, 1100, 1400, 1700, LEVEL_CLASSIC_ELO_MAX - 50, 2000, LEVEL_ELO_MAX - 50})
            for (uint64_t seed = 1; seed <= 8; ++seed) {
                const std::string move = played(level_engine(r.fen, elo, seed, 5));
                EXPECT_TRUE(move == r.moves[0] || move == r.moves[1]) << r.fen << " level " << elo << ": " << move;
            }
}

// A fresh engine at level elo with the given seed after the moves from the
// start (so that the last of them can be taken back), at the level's own
// node budget.
Engine& game_at_level(const char* moves, int elo, uint64_t seed) {
    Engine& e = fresh_engine(START_FEN);
    char text[8];
    for (const char* p = moves; *p;) {
        int n = 0;
        while (p[n] && p[n] != ' ') ++n;
        std::snprintf(text, sizeof text, "%.*s", n, p);
        make_move(e.position, parse_move(text, e.position));
        p += n;
        while (*p == ' ') ++p;
    }
    e.nnue_enabled = true;
    e.limit_strength = true;
    e.uci_elo = elo;
    e.random_state = seed;
    return e;
}

// A recapture that wins back what was just taken is never refused on
// purpose: from 700 up every level takes back, whatever the seed (the queen
// that took a queen; the bishop that took a knight).
TEST(Level, EveryLevelFrom700TakesBackWhatItSees) {
    struct Row {
        const char* moves;
        const char* recaptures[2];
    } rows[] = {
        {"d2d4 e7e5 d4e5 d7d6 e5d6 d8d6 d1d6", {"c7d6", "f8d6"}},
        {"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6", {"d7c6", "b7c6"}},
    };
    for (const Row& r : rows)
        for (int elo : {700, 800, 900, 1000, 1200, 1400, 1700, LEVEL_CLASSIC_ELO_MAX - 50, 2000, LEVEL_ELO_MAX - 50})
            for (uint64_t seed = 1; seed <= 48; ++seed) {
                Engine& e = game_at_level(r.moves, elo, seed);
                if (elo > 1400) e.limits.depth = 6;  // the move is settled long before
                const std::string move = played(e);
                EXPECT_TRUE(move == r.recaptures[0] || move == r.recaptures[1])
                    << r.moves << " level " << elo << " seed " << seed << ": " << move;
            }
}

// The lowest level overlooks a mate in one now and then, by not seeing the
// move, and never plays a move its own search rated 300 cp below its best.
TEST(Level, TheLowestLevelSometimesMissesAMateInOneButNeverChoosesALoss) {
    constexpr int SEEDS = 48;
    int missed = 0;
    for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
        Engine& e = level_engine("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", LEVEL_ELO_MIN, seed, 0);
        missed += played(e) != "a1a8";
        const LevelSearch& l = e.level;
        ASSERT_GT(l.count, 0);
        EXPECT_LT(l.scores[0] - l.scores[l.chosen], 300) << "seed " << seed;
    }
    EXPECT_GT(missed, 0);
    EXPECT_LT(missed, SEEDS / 2);
}

// Every level's candidates are its own: MultiPV changes neither the move nor
// the nodes, and the last line reported before the answer is the move's line.
TEST(Level, MultiPvChangesNothingAndTheLastLineIsTheMovePlayed) {
    for (int elo : {LEVEL_ELO_MIN, 1200, 1700})
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            Engine& one = level_engine(MIDDLEGAMES[1], elo, seed, 0);
            const std::string move = played(one);
            const uint64_t nodes = one.stats.nodes;
            EXPECT_EQ(one.pv_lines[0].pv[0], one.best_move) << elo << " " << seed;
            Engine& five = level_engine(MIDDLEGAMES[1], elo, seed, 0);
            five.multipv = 5;
            EXPECT_EQ(played(five), move) << elo << " " << seed;
            EXPECT_EQ(five.stats.nodes, nodes) << elo << " " << seed;
        }
}

// The value of the position after m (or of the position itself, m = 0) for
// the side to move at fen, by a full-strength search, capped at 10 pawns.
int judged(const char* fen, Move m, int depth) {
    Engine& e = fresh_engine(fen);
    e.limits.depth = depth;
    if (m) make_move(e.position, m);
    int v;
    if (search_root(e))
        v = e.pv_lines[0].score;
    else
        v = e.position.in_check ? -MATE_SCORE : 0;  // m mated or stalemated
    v = std::clamp(v, -1000, 1000);
    return m ? -v : v;
}

// Distinct bottom levels: on 40 positions of games the moves of 500, 900
// and 1400 (three seeds each), judged by a deeper full-strength search,
// lose less on average at each level up, in clear steps.
TEST(Level, AverageLossFallsInClearStepsFrom500To1400) {
    std::ifstream in(TAVIK_TEST_DATA "/levels/positions.fen");
    std::vector<std::string> fens;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) fens.push_back(line);
    ASSERT_EQ(fens.size(), 40u);
    constexpr int LEVELS[] = {500, 900, 1400};
    constexpr int SEEDS = 3, DEPTH = 7;
    double loss[3] = {};
    for (const std::string& fen : fens) {
        const int best = judged(fen.c_str(), 0, DEPTH);
        std::map<Move, int> value;
        for (int i = 0; i < 3; ++i)
            for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
                Engine& e = level_engine(fen.c_str(), LEVELS[i], seed, 0);
                ASSERT_TRUE(search_root(e));
                const Move m = e.best_move;
                if (!value.count(m)) value[m] = judged(fen.c_str(), m, DEPTH - 1);
                loss[i] += std::max(0, best - value[m]);
            }
    }
    for (double& l : loss) l /= double(fens.size() * SEEDS);
    EXPECT_GT(loss[0], loss[1] + 20) << loss[0] << " " << loss[1] << " " << loss[2];
    EXPECT_GT(loss[1], loss[2] + 20) << loss[0] << " " << loss[1] << " " << loss[2];
    std::printf("average loss: 500 %.0f, 900 %.0f, 1400 %.0f cp\n", loss[0], loss[1], loss[2]);
}

// How long a level takes over its answer, with the budget full strength
// would aim at: soon for a move anybody plays at once (a mate in one, taking
// back), else from a quarter of it when one candidate stands out to all of
// it when they are close; at once for a single move, and without a clock.
TEST(Level, ThinkTimeFollowsThePosition) {
    struct Row {
        const char* name;
        int best, second;
        bool recapture, single, clock;
        int32_t answer;
    } rows[] = {
        {"close candidates", 30, 30, false, false, true, 2000},
        {"one stands out", 300, 30, false, false, true, 500},
        {"clear by exactly the gap", 180, 30, false, false, true, 500},
        {"in between", 105, 30, false, false, true, 1250},
        {"a mate in one", MATE_SCORE - 1, 30, false, false, true, 200},
        {"taking back", 40, 35, true, false, true, 200},
        {"a single legal move", 30, 30, false, true, true, 0},
        {"no clock", 30, 30, false, false, false, 0},
    };
    for (const Row& r : rows) {
        Engine& e = game_at_level("e2e4 d7d5 e4d5", 1200, 1);
        e.limits.budget = 2000;
        e.limits.time_given[WHITE] = e.limits.time_given[BLACK] = r.clock;
        e.limits.single_move = r.single;
        e.root_side = e.position.side;
        LevelSearch& l = e.level;
        l.count = 2;
        l.scores[0] = r.best;
        l.scores[1] = r.second;
        l.moves[0] = parse_move(r.recapture ? "d8d5" : "g8f6", e.position);
        l.moves[1] = parse_move("b8c6", e.position);
        l.chosen = 0;
        EXPECT_EQ(level_answer_time(e), r.answer) << r.name;
    }
}

// A table a level filled does not reach a full-strength search (nor the
// other way round): after a level's search full strength searches as from a
// fresh engine, node for node.
TEST(Level, FullStrengthAfterALevelSearchesAsFromAFreshTable) {
    const char* fen = MIDDLEGAMES[0];
    Engine& fresh = level_engine(fen, LEVEL_ELO_MAX, 0, 7);
    const std::string move = played(fresh);
    const uint64_t nodes = fresh.stats.nodes;
    Engine& e = level_engine(fen, 800, 5, 0);
    played(e);
    reset_search_state(e);
    e.stop_search = false;
    e.limit_strength = false;
    e.limits.depth = 7;
    EXPECT_EQ(played(e), move);
    EXPECT_EQ(e.stats.nodes, nodes);
}

// The table read between its rows: the node budget on the geometric mean,
// the rest on the straight line; out of range the ends hold. Each
// evaluation's levels grow stronger step by step; the network's start
// afresh above the classic top, with fewer nodes for the same strength.
TEST(Level, SettingsBetweenTheRows) {
    const LevelSettings low = level_settings(1000), high = level_settings(1200), mid = level_settings(1100);
    EXPECT_NEAR(double(mid.nodes), std::sqrt(double(low.nodes) * double(high.nodes)), 1.0);
    EXPECT_NEAR(mid.blind, (low.blind + high.blind) / 2.0, 0.5);
    EXPECT_NEAR(mid.noise, (low.noise + high.noise) / 2.0, 0.5);
    EXPECT_EQ(level_settings(LEVEL_ELO_MIN - 100).nodes, level_settings(LEVEL_ELO_MIN).nodes);
    EXPECT_EQ(level_settings(LEVEL_ELO_MAX + 100).nodes, level_settings(LEVEL_ELO_MAX).nodes);
    EXPECT_EQ(level_settings(LEVEL_CLASSIC_ELO_MAX).nodes, level_settings(1900).nodes);
    EXPECT_LT(level_settings(LEVEL_CLASSIC_ELO_MAX + 1).nodes, level_settings(LEVEL_CLASSIC_ELO_MAX).nodes);
    for (int elo = LEVEL_ELO_MIN; elo < LEVEL_ELO_MAX; elo += 50) {
        if (elo == LEVEL_CLASSIC_ELO_MAX) continue;
        const LevelSettings a = level_settings(elo), b = level_settings(elo + 50);
        EXPECT_LE(a.nodes, b.nodes) << elo;
        EXPECT_GE(a.blind, b.blind) << elo;
        EXPECT_GE(a.root_blind, b.root_blind) << elo;
        EXPECT_GE(a.noise, b.noise) << elo;
    }
}

// Only the opponent's moves are overlooked, never out of check, and more of
// them in a busy position: half the share with no capture, the share with
// four, twice it from twelve on.
TEST(Level, RepliesOverlookedByPlyCheckAndBusiness) {
    Engine& e = fresh_engine(START_FEN);
    e.level.blind = 200;
    struct Row {
        int ply, captures;
        bool check;
        int share;
    } rows[] = {
        {1, 0, false, 100}, {1, 4, false, 200}, {3, 8, false, 300}, {1, 12, false, 400},
        {1, 30, false, 400}, {2, 4, false, 0},  {1, 4, true, 0},    {0, 4, false, 0},
    };
    for (const Row& r : rows) {
        e.position.in_check = r.check;
        EXPECT_EQ(level_blindness(e, r.ply, r.captures), r.share) << r.ply << " " << r.captures << " " << r.check;
    }
    e.level.blind = 0;
    EXPECT_EQ(level_blindness(e, 1, 4), 0);
}

// The same seed plays the same moves. A level of LEVEL_ELO_MAX is full
// strength to the node, with the network or (the option off) without; a
// level of LEVEL_CLASSIC_ELO_MAX is the classic full strength to the node.
TEST(Level, SeedRepeatsTheGameAndTheTopLevelsAreFullStrength) {
    const char* fen = MIDDLEGAMES[1];
    for (int elo : {LEVEL_ELO_MIN, 1200, 2000}) {
        const std::string first = played(level_engine(fen, elo, 42, 6));
        EXPECT_EQ(played(level_engine(fen, elo, 42, 6)), first);
    }
    const struct {
        int elo;
        bool option, full_network;
    } cases[] = {
        {LEVEL_ELO_MAX, true, true},
        {LEVEL_ELO_MAX, false, false},
        {LEVEL_CLASSIC_ELO_MAX, true, false},
    };
    for (const auto& c : cases) {
        Engine& full = level_engine(fen, LEVEL_ELO_MAX, 0, 7);
        full.nnue_enabled = c.full_network;
        const std::string move = played(full);
        const uint64_t nodes = full.stats.nodes;
        Engine& top = level_engine(fen, c.elo, 0, 7);
        top.nnue_enabled = c.option;
        top.limit_strength = true;
        EXPECT_EQ(played(top), move) << c.elo << " " << c.option;
        EXPECT_EQ(top.stats.nodes, nodes) << c.elo << " " << c.option;
    }
}

}  // namespace
