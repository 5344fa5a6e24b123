// The search with the tables of tests/data/syzygy: the scores of covered
// nodes, their place below the mate scores, the probe depth and limit, and
// the root that keeps only the moves of the best result.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/syzygy.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "search/tt.h"
#include "search_fixture.h"

#if defined(TAVIK_SYZYGY)

namespace {

const std::string TABLES = std::string(TAVIK_TEST_DATA) + "/syzygy";

struct SyzygySearch : testing::Test {
    void SetUp() override { ASSERT_TRUE(syzygy_load(TABLES.c_str()).ok); }
    void TearDown() override { syzygy_load("<empty>"); }

    // A fresh engine on fen with the tablebase options at their defaults.
    static Engine& engine(const char* fen, int probe_depth = 1, int probe_limit = 7, bool rule50 = true) {
        Engine& e = fresh_engine(fen);
        e.syzygy_probe_depth = probe_depth;
        e.syzygy_probe_limit = probe_limit;
        e.syzygy_rule50 = rule50;
        update_syzygy_limits(e);
        return e;
    }
    static int search(Engine& e, int depth) {
        e.limits.depth = depth;
        EXPECT_TRUE(search_root(e));
        return e.pv_lines[0].score;
    }
};

// A node of each kind at ply 1, probed as soon as the window search enters:
// its score from the tables (fathom: KRvK white to move wins, black to move
// loses; the pawn on e7 falls), a point worse per ply further from the root.
TEST_F(SyzygySearch, CoveredNodesScoreTheTableResult) {
    struct Row {
        const char* fen;
        int score;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", TB_WIN_SCORE - 1},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 1 - TB_WIN_SCORE},
        {"4k3/4P3/8/8/8/8/8/4K3 b - - 0 1", 0},
    };
    for (const Row& r : rows) {
        Engine& e = engine(r.fen);
        init_root_list(e);
        EXPECT_EQ(pv_search(e, -MATE_SCORE, MATE_SCORE, 1, 3), r.score) << r.fen;
        EXPECT_EQ(e.stats.tb_hits, 1u) << r.fen;
        // Stored exact, relative to the node: read back two plies deeper.
        const TTProbe h = tt_probe(e, 3);
        EXPECT_TRUE(h.hit && h.flag == TT_EXACT) << r.fen;
        EXPECT_EQ(h.value, r.score > 0 ? r.score - 2 : r.score < 0 ? r.score + 2 : 0) << r.fen;
        init_root_list(e);
        EXPECT_EQ(zw_search(e, 1, 1, 3), r.score > 0 ? 1 : 0) << r.fen;  // fail-hard bounds
    }
}

// Five pieces, so the root is not covered: Rxa5 reaches a covered child
// (fathom: KRvKP, black to move, lost), which the search scores as a table
// win one ply away. A probe depth beyond the search or a probe limit below
// four pieces leave it to the evaluation.
TEST_F(SyzygySearch, CaptureIntoACoveredChild) {
    const char* fen = "4k3/8/8/p6p/8/8/8/R1K5 w - - 0 1";
    Engine& e = engine(fen);
    EXPECT_EQ(search(e, 3), TB_WIN_SCORE - 1);
    EXPECT_EQ(e.best_move, parse_move("a1a5", e.position));
    EXPECT_GT(e.stats.tb_hits, 0u);
    EXPECT_FALSE(e.tb_root);

    struct Limits {
        int probe_depth, probe_limit;
    } off[] = {{4, 7}, {1, 3}};
    for (const Limits& l : off) {
        Engine& plain = engine(fen, l.probe_depth, l.probe_limit);
        EXPECT_LT(search(plain, 3), 2000) << l.probe_depth << " " << l.probe_limit;
        EXPECT_EQ(plain.stats.tb_hits, 0u);
    }
}

// Rb8 mates at once, Rxa5 and Rxh5 win by the tables: the mate scores higher.
TEST_F(SyzygySearch, AMateFoundBeatsATableWin) {
    Engine& e = engine("6k1/8/6K1/pR5p/8/8/8/8 w - - 0 1");
    EXPECT_EQ(search(e, 3), MATE_SCORE - 1);
    EXPECT_EQ(e.best_move, parse_move("b5b8", e.position));
    EXPECT_GT(e.stats.tb_hits, 0u);
}

// A covered root: only the moves of the best result are searched and the
// lines show that result; played out, the only winning move is played.
TEST_F(SyzygySearch, CoveredRootSearchesOnlyTheBestMoves) {
    struct Row {
        const char* fen;
        const char* move;
        int score;
    } rows[] = {
        {"8/8/5k2/2p5/8/8/8/K7 b - - 0 1", "f6e5", TB_WIN_SCORE - 1},  // fathom: only Ke5 wins
        {"8/8/8/6k1/3K4/p7/8/8 w - - 0 1", "d4c3", 0},                 // only Kc3 draws
        {"4k3/8/8/8/8/8/8/3QK3 w - - 90 1", nullptr, 47},               // cursed win: 105 plies to go
    };
    for (const Row& r : rows) {
        Engine& e = engine(r.fen);
        EXPECT_EQ(search(e, 6), r.score) << r.fen;
        EXPECT_TRUE(e.tb_root) << r.fen;
        if (r.move) {
            EXPECT_EQ(e.best_move, parse_move(r.move, e.position)) << r.fen;
        }
    }
    // Castling rights keep a root out of the tables.
    Engine& e = engine("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    search(e, 2);
    EXPECT_FALSE(e.tb_root);
}

#if !defined(__SANITIZE_ADDRESS__)
// A WDL file overwritten with garbage after it was loaded (the library maps
// it at the first probe): the root's ranking faults inside the library (the
// distance table is missing, so the win/draw/loss one is read). The search
// goes on without tables and plays.
TEST_F(SyzygySearch, AFileDamagedAfterLoadingSwitchesTheTablesOffAndTheSearchGoesOn) {
    char name[] = "/tmp/tavik-syzygy-XXXXXX";
    const std::string folder = mkdtemp(name);
    std::ifstream in(TABLES + "/KQvK.rtbw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(folder + "/KQvK.rtbw", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(syzygy_load(folder.c_str()).ok);
    for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = char((i * 37) & 255);
    std::fstream(folder + "/KQvK.rtbw", std::ios::binary | std::ios::in | std::ios::out)
        .write(bytes.data(), std::streamsize(bytes.size()));

    Engine& e = engine("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(e.tb_pieces, 3);
    search(e, 4);
    EXPECT_NE(e.best_move, 0u);
    EXPECT_FALSE(e.tb_root);
    EXPECT_EQ(e.tb_pieces, 0) << "the tables are off";
    EXPECT_EQ(e.tb_probe_depth, TB_PROBE_NEVER);
    std::system(("rm -rf '" + folder + "'").c_str());
}
#endif

}  // namespace

#endif
