// Which evaluation a search plays with: the network at full strength and at
// the levels above the classic top while the option allows it, the classic
// one at the levels up to that top; and a search with the network counts the
// same nodes as a search started afresh with it, whatever evaluation searched
// before on the same engine.
#include <gtest/gtest.h>

#include "search_fixture.h"

namespace {

TEST(SearchEvaluation, TheOptionAndTheLevelChooseIt) {
    const struct {
        bool option, limited;
        int elo;
        bool network;
    } cases[] = {
        {true, false, LEVEL_ELO_MAX, true},  {false, false, LEVEL_ELO_MAX, false},
        {true, true, LEVEL_ELO_MIN, false},  {true, true, LEVEL_CLASSIC_ELO_MAX, false},
        {false, true, LEVEL_ELO_MIN, false}, {true, true, LEVEL_CLASSIC_ELO_MAX + 1, true},
        {true, true, 2000, true},            {true, true, LEVEL_ELO_MAX, true},
        {false, true, LEVEL_ELO_MAX - 1, false},
    };
    for (const auto& c : cases) {
        Engine& e = fresh_engine("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        e.nnue_enabled = c.option;
        e.limit_strength = c.limited;
        e.uci_elo = c.elo;
        EXPECT_EQ(engine_uses_nnue(e), c.network) << c.option << c.limited << c.elo;
        e.limits.depth = 1;
        ASSERT_TRUE(search_root(e));
        EXPECT_EQ(e.use_nnue, c.network);
    }
}

// Accumulators and cached values left by another evaluation, or by the same
// network on another position, never change what a search visits.
TEST(SearchEvaluation, WhatAnEarlierSearchLeftChangesNothing) {
    const char* fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
    auto nodes_of = [fen](bool network, bool after_other) {
        Engine& e = fresh_engine(fen);
        if (after_other) {
            e.nnue_enabled = !network;
            e.limits.depth = 5;
            search_root(e);
            reset_search_state(e);
            clear_tt(e);
            e.stop_search = false;
        }
        e.nnue_enabled = network;
        e.limits = SearchLimits{};
        e.limits.depth = 5;
        search_root(e);
        return e.stats.nodes;
    };
    EXPECT_EQ(nodes_of(true, false), nodes_of(true, true));
    EXPECT_EQ(nodes_of(false, false), nodes_of(false, true));
}

}  // namespace
