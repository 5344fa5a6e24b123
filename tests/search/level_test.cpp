// Limited strength at fixed seeds: what the levels play and how often they
// find what a deep search finds.
#include <gtest/gtest.h>

#include <string>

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
// the given seed; depth caps every level, so that the test stays fast.
Engine& level_engine(const char* fen, int elo, uint64_t seed, int depth) {
    Engine& e = fresh_engine(fen);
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

// Wins a beginner sees too are played at every level above the lowest, with
// any seed: a mate in one, and taking back a queen that took a pawn.
TEST(Level, ClearWinsAreFoundAboveTheLowestLevel) {
    struct Row {
        const char* fen;
        const char* moves[2];
    } rows[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {"a1a8", "a1a8"}},
        {"rnb1kbnr/pppp1ppp/8/4p3/3q4/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4", {"f3d4", "d1d4"}},
    };
    for (const Row& r : rows)
        for (int elo : {LEVEL_ELO_MIN + 50, 800, 1100, 1400, 1700, LEVEL_ELO_MAX - 50})
            for (uint64_t seed = 1; seed <= 8; ++seed) {
                const std::string move = played(level_engine(r.fen, elo, seed, 5));
                EXPECT_TRUE(move == r.moves[0] || move == r.moves[1]) << r.fen << " level " << elo << ": " << move;
            }
}

// The same seed plays the same moves; a level of LEVEL_ELO_MAX is full
// strength to the node.
TEST(Level, SeedRepeatsTheGameAndTheTopLevelIsFullStrength) {
    const char* fen = MIDDLEGAMES[1];
    for (int elo : {LEVEL_ELO_MIN, 1200}) {
        const std::string first = played(level_engine(fen, elo, 42, 6));
        EXPECT_EQ(played(level_engine(fen, elo, 42, 6)), first);
    }
    Engine& full = level_engine(fen, LEVEL_ELO_MAX, 0, 7);
    const std::string move = played(full);
    const uint64_t nodes = full.stats.nodes;
    Engine& top = level_engine(fen, LEVEL_ELO_MAX, 0, 7);
    top.limit_strength = true;
    EXPECT_EQ(played(top), move);
    EXPECT_EQ(top.stats.nodes, nodes);
}

}  // namespace
