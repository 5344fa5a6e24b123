// The tablebase module against the 3- and 4-piece tables of tests/data/syzygy:
// loading and its messages, win/draw/loss probes, the ranking of root moves
// (answers checked with Debian's fathom command), and damaged table files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "board/fen.h"
#include "moves/move_text.h"
#include "engine/syzygy.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

const std::string TABLES = std::string(TAVIK_TEST_DATA) + "/syzygy";

Position position_of(const char* fen) {
    Position pos;
    int version = 0;
    EXPECT_TRUE(parse_fen(pos, fen, version)) << fen;
    return pos;
}

// A scratch folder of table files, removed again at the end of the test.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char name[] = "/tmp/tavik-syzygy-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::vector<char> read(const std::string& file) {
        std::ifstream in(TABLES + "/" + file, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string& file, const std::vector<char>& bytes) {
        std::ofstream(path + "/" + file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void copy(const std::string& file) { write(file, read(file)); }
};

#if defined(TAVIK_SYZYGY)

struct SyzygyTest : testing::Test {
    void SetUp() override { ASSERT_TRUE(syzygy_load(TABLES.c_str()).ok); }
    void TearDown() override { syzygy_load("<empty>"); }
};

// The moves filter_root keeps, as coordinates, in list order.
struct RootAnswer {
    int status;
    SyzygyRoot root;
    std::vector<std::string> kept;
};

RootAnswer filter_root(const char* fen, bool rule50 = true, const std::vector<std::string>& moves = {}) {
    Position pos = position_of(fen);
    for (const std::string& m : moves) {
        const Move legal = parse_legal_move(m.c_str(), pos);
        EXPECT_NE(legal, MOVE_INVALID) << m;
        make_move(pos, legal);
    }
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    RootAnswer a{0, {}, {}};
    a.status = syzygy_filter_root(pos, rule50, list, a.root);
    for (const MoveEntry* p = list.begin; p != list.end; ++p) {
        char text[8];
        move_to_text(text, p->move, pos, 0);
        a.kept.push_back(text);
    }
    return a;
}

using Moves = std::vector<std::string>;

TEST_F(SyzygyTest, LoadingCountsTablesOnceAndRefusesBadPaths) {
    SyzygyLoad r = syzygy_load(TABLES.c_str());
    EXPECT_TRUE(r.ok);
    EXPECT_STREQ(r.message, "Syzygy tablebases: 11 WDL and 11 DTZ tables, up to 4 pieces");
    // A folder named twice holds the same tables; empty entries are skipped.
    r = syzygy_load((TABLES + ":" + TABLES + ":").c_str());
    EXPECT_STREQ(r.message, "Syzygy tablebases: 11 WDL and 11 DTZ tables, up to 4 pieces");

    struct Row {
        std::string path;
        std::string message;
    } refused[] = {
        {"/no/such/folder", "Error: no such folder: /no/such/folder, tables unchanged"},
        {TABLES + ":/no/such/folder", "Error: no such folder: /no/such/folder, tables unchanged"},
        {std::string(TAVIK_TEST_DATA) + "/e2e",
         "Error: no Syzygy tables in " + std::string(TAVIK_TEST_DATA) + "/e2e, tables unchanged"},
    };
    for (const Row& row : refused) {
        r = syzygy_load(row.path.c_str());
        EXPECT_FALSE(r.ok) << row.path;
        EXPECT_EQ(r.message, row.message);
        EXPECT_EQ(r.largest, 4) << "the previous tables stay in use";
        EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), WDL_WIN);
    }

    r = syzygy_load("<empty>");
    EXPECT_TRUE(r.ok);
    EXPECT_STREQ(r.message, "Syzygy tablebases: none");
    EXPECT_EQ(syzygy_largest(), 0);
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), SYZYGY_FAILED);
}

TEST_F(SyzygyTest, WinDrawLossProbes) {
    struct Row {
        const char* fen;
        int wdl;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", WDL_WIN},
        {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", WDL_LOSS},
        {"4k3/4P3/8/8/8/8/8/4K3 b - - 0 1", WDL_DRAW},  // the pawn falls
        {"7k/8/8/8/1Pp5/8/7K/8 b - b3 0 1", WDL_WIN},   // only with the en-passant capture or c3
        {"8/8/8/4k3/1Pp5/8/7K/8 b - - 0 1", WDL_WIN},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 5 1", SYZYGY_FAILED},  // the clock must be 0
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", SYZYGY_FAILED},  // castling rights
        {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", SYZYGY_FAILED}, // KQRvK is not in the set
        {"4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1", SYZYGY_FAILED},
    };
    for (const Row& r : rows) EXPECT_EQ(syzygy_probe_wdl(position_of(r.fen)), r.wdl) << r.fen;
}

// fathom's answers: "8/8/5k2/2p5/8/8/8/K7 b" wins only with Ke5 (c4 and the
// other king moves draw); "8/8/8/6k1/3K4/p7/8/8 w" draws only with Kc3, every
// other move loses; after b4 with en passant, cxb3 and c3 win, king moves draw;
// a pawn on e7 wins by e8=Q and e8=R and king moves, not by e8=N or e8=B, and
// of the wins only the promotions, which zero at once, stay.
TEST_F(SyzygyTest, RootKeepsTheMovesOfTheBestResult) {
    struct Row {
        const char* fen;
        int wdl;
        Moves kept;
    } rows[] = {
        {"8/8/5k2/2p5/8/8/8/K7 b - - 0 1", WDL_WIN, {"f6e5"}},
        {"8/8/8/6k1/3K4/p7/8/8 w - - 0 1", WDL_DRAW, {"d4c3"}},
        {"7k/8/8/8/1Pp5/8/7K/8 b - b3 0 1", WDL_WIN, {"c4c3", "c4b3"}},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", WDL_WIN, {"e7e8q", "e7e8r"}},
        {"8/8/8/3k4/8/8/2K5/7q w - - 0 1", WDL_LOSS, {}},
    };
    for (const Row& r : rows) {
        RootAnswer a = filter_root(r.fen);
        ASSERT_EQ(a.status, 0) << r.fen;
        EXPECT_EQ(a.root.wdl, r.wdl) << r.fen;
        EXPECT_TRUE(a.root.dtz) << r.fen;
        if (!r.kept.empty()) {
            EXPECT_EQ(std::set<std::string>(a.kept.begin(), a.kept.end()),
                      std::set<std::string>(r.kept.begin(), r.kept.end()))
                << r.fen;
        }
        const int score = r.wdl == WDL_WIN ? TB_WIN_SCORE - 1 : r.wdl == WDL_LOSS ? 1 - TB_WIN_SCORE : 0;
        EXPECT_EQ(a.root.score, score) << r.fen;
    }
}

// KQvK with 90 half-moves gone: the mate is 15 plies from a zeroing move, so
// the 50-move rule draws first (fathom: "CursedWin", every move drawing).
// With the rule the win is still the best hope: the moves nearest to zeroing
// are kept and it scores a little above a draw; without the rule it is a win.
TEST_F(SyzygyTest, CursedWinUnderAndWithoutTheFiftyMoveRule) {
    const char* fen = "4k3/8/8/8/8/8/8/3QK3 w - - 90 1";
    RootAnswer with_rule = filter_root(fen, true);
    ASSERT_EQ(with_rule.status, 0);
    EXPECT_EQ(with_rule.root.wdl, WDL_CURSED_WIN);
    EXPECT_EQ(with_rule.root.score, 47);  // rank 895: 105 plies to the win, 5 beyond the rule
    EXPECT_EQ(with_rule.kept, (Moves{"d1d5", "d1d6", "e1d2", "e1e2", "e1f2"}));  // DTZ 15: fathom's best
    RootAnswer without = filter_root(fen, false);
    ASSERT_EQ(without.status, 0);
    EXPECT_EQ(without.root.wdl, WDL_WIN);
    EXPECT_EQ(without.root.score, TB_WIN_SCORE - 1);
    EXPECT_EQ(without.kept, with_rule.kept);
}

// From clock 0 nineteen moves win within the rule (fathom: all but Qd7 and
// Qd8); the five that zero soonest (DTZ 15, the rest 17 or 19) stay, also
// when the position was on the board before, where the library ranks wins
// by that distance itself.
TEST_F(SyzygyTest, RootKeepsTheWinsNearestToZeroing) {
    const char* fen = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
    const Moves nearest{"d1d5", "d1d6", "e1d2", "e1e2", "e1f2"};
    RootAnswer fresh = filter_root(fen);
    ASSERT_EQ(fresh.status, 0);
    EXPECT_EQ(fresh.root.wdl, WDL_WIN);
    EXPECT_EQ(fresh.kept, nearest);
    RootAnswer repeated = filter_root(fen, true, {"e1e2", "e8f7", "e2e1", "f7e8"});
    ASSERT_EQ(repeated.status, 0);
    EXPECT_EQ(repeated.root.wdl, WDL_WIN);
    EXPECT_EQ(repeated.kept, nearest);
}

// Without distance tables every winning move stays (a search that then
// probes the win/draw/loss tables makes the progress).
TEST_F(SyzygyTest, RootWithoutDistanceTablesFallsBackToWinDrawLoss) {
    ScratchFolder wdl_only;
    for (const char* f : {"KPvK.rtbw", "KQvK.rtbw", "KRvK.rtbw", "KBvK.rtbw", "KNvK.rtbw"}) wdl_only.copy(f);
    SyzygyLoad r = syzygy_load(wdl_only.path.c_str());
    EXPECT_STREQ(r.message, "Syzygy tablebases: 5 WDL and 0 DTZ tables, up to 3 pieces");
    RootAnswer a = filter_root("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    ASSERT_EQ(a.status, 0);
    EXPECT_FALSE(a.root.dtz);
    EXPECT_EQ(a.root.wdl, WDL_WIN);
    EXPECT_EQ(std::set<std::string>(a.kept.begin(), a.kept.end()),
              (std::set<std::string>{"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "e7e8q", "e7e8r"}));
}

TEST_F(SyzygyTest, RootOutsideTheTablesFails) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"}) {
        RootAnswer a = filter_root(fen);
        EXPECT_EQ(a.status, SYZYGY_FAILED) << fen;
        EXPECT_GT(a.kept.size(), 10u) << "the list stays whole";
    }
}

// A truncated file is left out at loading, with a word in the message; a file
// whose header is sound but whose data is garbage makes the library read wild
// offsets: the probe faults, the guard turns that into SYZYGY_FAULT and every
// table is off until the next load.
TEST_F(SyzygyTest, DamagedFilesFailTheirProbesWithoutACrash) {
    ScratchFolder damaged;
    damaged.copy("KRvK.rtbw");
    damaged.copy("KRvK.rtbz");
    std::vector<char> kqk = damaged.read("KQvK.rtbw");
    damaged.write("KQvK.rtbw", std::vector<char>(kqk.begin(), kqk.begin() + 100));
    SyzygyLoad r = syzygy_load(damaged.path.c_str());
    EXPECT_TRUE(r.ok);
    EXPECT_STREQ(r.message, "Syzygy tablebases: 1 WDL and 1 DTZ tables, up to 3 pieces, 1 damaged file left out");
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), SYZYGY_FAILED);
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3RK3 w - - 0 1")), WDL_WIN);

#if !defined(__SANITIZE_ADDRESS__)
    // (The sanitizer's allocator stops the program at the library's absurd
    // allocation before the library faults, so this part runs without it.)
    ScratchFolder garbled;
    garbled.copy("KRvK.rtbw");
    for (size_t i = 8; i < kqk.size(); ++i) kqk[i] = char((i * 37) & 255);
    garbled.write("KQvK.rtbw", kqk);
    r = syzygy_load(garbled.path.c_str());
    EXPECT_STREQ(r.message, "Syzygy tablebases: 2 WDL and 0 DTZ tables, up to 3 pieces");
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), SYZYGY_FAULT);
    EXPECT_EQ(syzygy_largest(), 0);
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3RK3 w - - 0 1")), SYZYGY_FAILED);
#endif

    r = syzygy_load(TABLES.c_str());
    EXPECT_EQ(r.largest, 4);
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), WDL_WIN);
}

#else

TEST(Syzygy, BuildWithoutTheLibraryHasNoTables) {
    EXPECT_TRUE(syzygy_load("<empty>").ok);
    SyzygyLoad r = syzygy_load(TABLES.c_str());
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.message, "Error: this build has no Syzygy tablebase support");
    EXPECT_EQ(syzygy_largest(), 0);
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), SYZYGY_FAILED);
}

#endif

}  // namespace
