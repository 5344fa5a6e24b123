// The polling step's progress line: every 2^21 nodes from Info_Depth on, and
// once for each such count however often the count is polled.
#include <gtest/gtest.h>

#include <vector>

#include "search_fixture.h"

namespace {

std::vector<uint64_t> g_progress_nodes;

void note_progress(Engine& e) { g_progress_nodes.push_back(e.stats.nodes); }

TEST(Polling, EachProgressCountIsReportedOnce) {
    Engine& e = fresh_engine(START_FEN);
    e.output.progress = note_progress;
    g_progress_nodes.clear();
    e.iteration_depth = 1;
    // An internal deepening, and the root's check after a move, poll again
    // at the count of the poll before.
    const uint64_t counts[] = {1 << 21, 1 << 21, (1 << 21) + 8192, 2 << 21, 2 << 21};
    for (const uint64_t n : counts) {
        e.stats.nodes = n;
        periodic_check(e, 0);
    }
    EXPECT_EQ(g_progress_nodes, (std::vector<uint64_t>{1 << 21, 2 << 21}));
    e.output.progress = nullptr;
}

}  // namespace
