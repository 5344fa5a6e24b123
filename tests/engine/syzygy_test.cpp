// The tablebase module against the 3- and 4-piece tables of tests/data/syzygy:
// loading and its messages, win/draw/loss probes, the ranking of root moves
// (answers checked with Debian's fathom command), and damaged table files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Damaged files, made from the sound ones: each is found at loading, named
// with the reason, and left out while the rest stay in use. The tail checks
// catch what changes a file's end (an interrupted download, a cut, random
// bytes); the probing child catches what breaks its header and kills the
// library (a failed assertion, a symbol index past its table).
TEST_F(SyzygyTest, DamagedFilesAreFoundAtLoadingAndLeftOut) {
    using Bytes = std::vector<char>;
    auto random_from = [](Bytes& d, size_t from) {
        uint64_t x = 12345;
        for (size_t i = from; i < d.size(); ++i) d[i] = char((x = x * 6364136223846793005ULL + 1) >> 56);
    };
    // A row's message: "" when one file is damaged (the rest load).
    struct Row {
        const char* what;
        std::vector<std::string> files;  // damaged alike; every file when empty
        std::function<void(Bytes&)> damage;
        std::string reason;
        std::string message;
    } rows[] = {
        {"zeroed after the header", {"KQvKP.rtbw"}, [](Bytes& d) { std::fill(d.begin() + 64, d.end(), 0); },
         "wrong checksum", ""},
        {"symbol count ff ff", {"KQvK.rtbw"}, [](Bytes& d) { d[36] = d[37] = char(0xff); },
         "symbol count out of range", ""},
        {"symbol index past its table", {"KQvK.rtbw"},
         [](Bytes& d) { d[38] = char(0xfe), d[39] = char(0xff), d[40] = char(0x7f); },
         "symbol pairs out of range or in a cycle", ""},
        {"a symbol made of itself", {"KQvK.rtbw"}, [](Bytes& d) { d[38] = d[39] = d[40] = 0; },
         "symbol pairs out of range or in a cycle", ""},
        // Damage found in use: one byte that made the library's allocation
        // overrun (a heap corrupted at the next resize), and three that made
        // it corrupt the heap at the first probe.
        {"one byte of a distance table's pairs", {"KQvK.rtbz"}, [](Bytes& d) { d[55] = char(0xe9); },
         "symbol pairs out of range or in a cycle", "Syzygy tablebases: 11 WDL and 10 DTZ tables, up to 4 pieces, 1 damaged file left out"},
        {"three bytes of a pawn table's header", {"KNvKP.rtbz"},
         [](Bytes& d) { d[39] = char(0x17), d[49] = char(0xb4), d[120] = char(0x92); },
         "symbol pairs out of range or in a cycle", "Syzygy tablebases: 11 WDL and 10 DTZ tables, up to 4 pieces, 1 damaged file left out"},
        // Damage past the header: the first block number of the index far
        // beyond the blocks. The child dies probing KQvK.rtbz itself, which is
        // tested before KPvK.rtbz, whose distance probes reach it through
        // promotions: the table named is the damaged one.
        {"a block number far past the blocks", {"KQvK.rtbz"},
         [](Bytes& d) { d[686] = d[687] = d[688] = char(0xff), d[689] = char(0x7f); }, "probing it crashes",
         "Syzygy tablebases: 11 WDL and 10 DTZ tables, up to 4 pieces, 1 damaged file left out"},
        {"pieces of another material", {"KRvK.rtbw"}, [](Bytes& d) { d[6] = char((d[6] & 0xf0) | 0x5); },
         "pieces or their order do not fit the material",
         "Syzygy tablebases: 10 WDL and 11 DTZ tables, up to 4 pieces, 1 damaged file left out"},
        {"flags of a pawnless table on a pawn table", {"KPvK.rtbw"}, [](Bytes& d) { d[4] = char(d[4] & ~2); },
         "header flags do not fit the material", ""},
        {"a block count beyond the file", {"KPvK.rtbw"}, [](Bytes& d) { d[29] = char(0x7f); },
         "header describes more than the file holds", ""},
        {"another table under its name", {"KQvK.rtbw"},
         [](Bytes& d) {
             std::ifstream in(TABLES + "/KRvK.rtbw", std::ios::binary);
             d.assign(std::istreambuf_iterator<char>(in), {});
         },
         "wrong checksum", ""},
        {"random after 64 bytes", {}, [&](Bytes& d) { random_from(d, 64); }, "wrong checksum",
         "Error: no Syzygy tables in @ (only damaged files), tables unchanged"},
        // (The four 80-byte files stay whole.)
        {"cut to 144 bytes", {}, [](Bytes& d) { d.resize(std::min<size_t>(d.size(), 144)); }, "wrong checksum",
         "Syzygy tablebases: 2 WDL and 2 DTZ tables, up to 3 pieces, 18 damaged files left out"},
        {"last 40 % random", {}, [&](Bytes& d) { random_from(d, d.size() * 6 / 10); }, "wrong checksum",
         "Error: no Syzygy tables in @ (only damaged files), tables unchanged"},
    };
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(TABLES))
        if (entry.path().extension() != ".md") all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    for (const Row& row : rows) {
        ScratchFolder folder;
        std::vector<std::string> damaged;
        for (const std::string& f : all) {
            Bytes d = folder.read(f);
            if (row.files.empty() || std::count(row.files.begin(), row.files.end(), f)) {
                const Bytes sound = d;
                row.damage(d);
                if (d != sound) damaged.push_back(f);
            }
            folder.write(f, d);
        }
        SyzygyLoad r = syzygy_load(folder.path.c_str());
        EXPECT_EQ(r.damaged, int(damaged.size())) << row.what;
        EXPECT_EQ(r.error_count, std::min(int(damaged.size()), SYZYGY_ERROR_LINES)) << row.what;
        for (int i = 0; i < r.error_count; ++i) {
            const std::string line = r.errors[i];
            const std::string file = line.substr(0, line.find(' ', 28)).substr(28 + folder.path.size() + 1);
            EXPECT_EQ(line, "Error: damaged Syzygy table " + folder.path + "/" + file + " (" + row.reason + "), left out")
                << row.what;
            EXPECT_EQ(std::count(damaged.begin(), damaged.end(), file), 1) << row.what << ": " << line;
        }
        std::string message = row.message.empty()
                                  ? "Syzygy tablebases: 10 WDL and 11 DTZ tables, up to 4 pieces, 1 damaged file left out"
                                  : row.message;
        if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, folder.path);
        EXPECT_EQ(r.message, message) << row.what;
        if (!r.ok) {
            EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), WDL_WIN) << "the old tables stay";
        } else if (row.message.empty()) {
            EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3RK3 w - - 0 1")), WDL_WIN) << row.what;
        }
        ASSERT_TRUE(syzygy_load(TABLES.c_str()).ok);
    }
}

// A FIFO or a folder named like a table is never opened (opening a FIFO
// waits for a writer): loading returns and the other tables are in use.
TEST_F(SyzygyTest, FilesThatAreNoRegularFilesAreNeverOpened) {
    ScratchFolder folder;
    folder.copy("KRvK.rtbw");
    ASSERT_EQ(mkfifo((folder.path + "/KQvK.rtbw").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder.path + "/KRvK.rtbz").c_str(), 0700), 0);
    SyzygyLoad r = syzygy_load(folder.path.c_str());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, std::string("Syzygy tablebases: 1 WDL and 0 DTZ tables, up to 3 pieces, 2 damaged files left out"));
    EXPECT_EQ(std::set<std::string>(r.errors, r.errors + r.error_count),
              (std::set<std::string>{
                  "Error: damaged Syzygy table " + folder.path + "/KQvK.rtbw (not a regular file), left out",
                  "Error: damaged Syzygy table " + folder.path + "/KRvK.rtbz (not a regular file), left out"}));
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3RK3 w - - 0 1")), WDL_WIN);
}

// A table file replaced after loading, before any search has probed it: the
// library maps what was checked at loading, so the probe answers as before
// and nothing of the new file is read (an empty file or a link to /dev/zero
// made the library exit, a FIFO hung it).
TEST_F(SyzygyTest, FilesReplacedAfterLoadingAreNotRead) {
    struct Row {
        const char* what;
        std::function<void(const std::string&)> replace;
    } rows[] = {
        {"an empty file", [](const std::string& f) { std::ofstream(f + ".new"); std::rename((f + ".new").c_str(), f.c_str()); }},
        {"a folder", [](const std::string& f) { std::remove(f.c_str()); mkdir(f.c_str(), 0700); }},
        {"a link to /dev/zero", [](const std::string& f) { std::remove(f.c_str()); ASSERT_EQ(symlink("/dev/zero", f.c_str()), 0); }},
        {"a FIFO", [](const std::string& f) { std::remove(f.c_str()); ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        {"nothing (deleted)", [](const std::string& f) { std::remove(f.c_str()); }},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        for (const char* f : {"KQvK.rtbw", "KRvK.rtbw", "KPvK.rtbw", "KPvK.rtbz", "KQvKP.rtbw", "KQvKP.rtbz"})
            folder.copy(f);
        ASSERT_TRUE(syzygy_load(folder.path.c_str()).ok) << row.what;
        for (const char* f : {"KQvKP.rtbw", "KQvKP.rtbz", "KPvK.rtbw"}) row.replace(folder.path + "/" + f);
        EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/2p5/3QK3 w - - 0 1")), WDL_WIN) << row.what;
        EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")), WDL_WIN) << row.what;
        Position pos = position_of("8/8/8/8/8/2k5/2p5/3QK3 w - - 0 1");
        MoveList list;
        MoveEntry storage[MAX_MOVES];
        movelist_init(list, storage, pos);
        generate_moves(list);
        SyzygyRoot root;
        EXPECT_EQ(syzygy_filter_root(pos, true, list, root), 0) << row.what;
        EXPECT_EQ(root.wdl, WDL_WIN) << row.what;
    }
    // No private folder of this process is left once the tables are open.
    const std::string prefix = "tavik-tables-" + std::to_string(getpid()) + "-";
    for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
        EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
}

#if !defined(__SANITIZE_ADDRESS__)
// A file cut short in place while mapped: the probe that reads past its new
// end faults, the guard turns it into SYZYGY_FAULT, and the tables stay off
// for the rest of the run (the fault may have left the heap damaged), also
// when a path is set again.
TEST_F(SyzygyTest, AFaultInAProbeSwitchesTheTablesOffForGood) {
    ScratchFolder folder;
    for (const char* f : {"KQvK.rtbw", "KRvK.rtbw", "KPvK.rtbw", "KQvKP.rtbw"}) folder.copy(f);
    ASSERT_TRUE(syzygy_load(folder.path.c_str()).ok);
    ASSERT_EQ(truncate((folder.path + "/KQvKP.rtbw").c_str(), 0), 0);
    int result = SYZYGY_FAILED;
    // Positions of the table until one reads a block beyond the new end.
    for (const char* fen : {"4k3/8/8/8/8/8/2p5/3QK3 w - - 0 1", "8/8/8/3k4/8/8/6p1/K2Q4 b - - 0 1",
                            "7k/8/8/8/8/8/p7/4KQ2 w - - 0 1", "1k6/8/8/8/4Q3/8/6p1/4K3 b - - 0 1"})
        if ((result = syzygy_probe_wdl(position_of(fen))) == SYZYGY_FAULT) break;
    EXPECT_EQ(result, SYZYGY_FAULT);
    EXPECT_EQ(syzygy_largest(), 0);
    EXPECT_EQ(syzygy_probe_wdl(position_of("4k3/8/8/8/8/8/8/3RK3 w - - 0 1")), SYZYGY_FAILED);
    const SyzygyLoad again = syzygy_load(TABLES.c_str());
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.largest, 0);
    EXPECT_STREQ(again.message,
                 "Error: the Syzygy tables are off after a fault in a table file; restart the engine to use them");
}
#endif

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
