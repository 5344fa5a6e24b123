// Quiescence: standing pat, the exchange test that skips losing captures,
// mate and stalemate without depth, and the ply-63 stop.
#include <gtest/gtest.h>

#include "search_fixture.h"

namespace {

// Quiescence at the given ply, its list placed at the start of the store.
int quiesce_at(Engine& e, int ply, int alpha, int beta) {
    movelist_init(e.ply_frames[ply - 1].moves, e.move_store, e.position);
    return quiesce(e, alpha, beta, ply, NO_EVAL);
}

TEST(Quiescence, StandPatAtBetaReturnsBetaWithoutAMove) {
    Engine& e = fresh_engine("4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1");  // a queen up, Qxd5 available
    EXPECT_EQ(quiesce_at(e, 1, -100, 100), 100);
    EXPECT_EQ(e.stats.nodes, 0u);
}

TEST(Quiescence, CaptureLosingByExchangeIsSkippedButCounted) {
    // Rxd5 loses the rook to c6xd5; nothing else is a capture.
    Engine& e = fresh_engine("4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1");
    const int stand_pat = evaluate(e, -30000, 30000);
    EXPECT_EQ(quiesce_at(e, 1, -30000, 30000), stand_pat);
    EXPECT_EQ(e.stats.nodes, 1u);
    EXPECT_EQ(e.stats.quiescence_nodes, 1u);
}

TEST(Quiescence, NoDepthNeededForMateButStalemateStandsPat) {
    struct Row {
        const char* fen;
        bool mate;
    } rows[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true},
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", false},
    };
    for (const Row& r : rows) {
        Engine& e = fresh_engine(r.fen);
        const int stand_pat = evaluate(e, -30000, 30000);
        EXPECT_EQ(quiesce_at(e, 5, -30000, 30000), r.mate ? 5 - MATE_SCORE : stand_pat) << r.fen;
    }
}

TEST(Quiescence, PlySixtyThreeReturnsTheEvaluationEvenInCheck) {
    Engine& e = fresh_engine("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    const int ev = evaluate(e, -30000, 30000);
    e.limits.nodes = 1;  // no interruption test at this ply either
    e.stats.nodes = 5;
    EXPECT_EQ(quiesce_at(e, 63, -30000, 30000), ev);
}

}  // namespace
