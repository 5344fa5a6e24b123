// Damaged tables under the engine as an interface runs it: each case copies
// tests/data/syzygy into a scratch folder, damages the files the way they
// were found damaged in use, points SyzygyPath at the folder and searches.
// The engine must name a damaged file, answer with a bestmove that is not the
// table's wrong advice, and end at "quit" with status 0. Every wait is for a
// line, with a generous limit for loaded machines.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine_child.h"

#if defined(TAVIK_SYZYGY)

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;
const fs::path TABLES = fs::path(TAVIK_E2E_DATA).parent_path() / "syzygy";

// The engine's output, line by line, read as it comes.
struct Session {
    EngineChild child = start_engine();
    std::string pending;
    std::vector<std::string> lines;

    void send(const std::string& line) {
        const std::string data = line + "\n";
        (void)!write(child.in, data.data(), data.size());
    }
    // Reads until a line starts with prefix; false after 20 s or at the end
    // of the output.
    bool wait_for(const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                if (lines.back().rfind(prefix, 0) == 0) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{child.out, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(child.out, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, size_t(n));
        }
    }
    // "quit", then the exit status (-1: killed by a signal or still running after 20 s).
    int quit() {
        send("quit");
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            if (waitpid(child.pid, &status, WNOHANG) == child.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            poll(nullptr, 0, 10);
        }
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        return -1;
    }
    ~Session() {
        close(child.in);
        close(child.out);
    }
};

struct Scratch {
    fs::path path;
    Scratch() {
        char name[] = "/tmp/tavik-damaged-XXXXXX";
        path = mkdtemp(name);
        for (const auto& entry : fs::directory_iterator(TABLES))
            if (entry.path().extension() != ".md") fs::copy_file(entry.path(), path / entry.path().filename());
    }
    ~Scratch() { fs::remove_all(path); }
    void damage(const std::string& file, const std::function<void(Bytes&)>& how) {
        Bytes d;
        {
            std::ifstream in(path / file, std::ios::binary);
            d.assign(std::istreambuf_iterator<char>(in), {});
        }
        how(d);
        std::ofstream(path / file, std::ios::binary | std::ios::trunc).write(d.data(), std::streamsize(d.size()));
    }
    void damage_all(const std::function<void(Bytes&)>& how) {
        for (const auto& entry : fs::directory_iterator(path)) damage(entry.path().filename().string(), how);
    }
};

void random_from(Bytes& d, size_t from) {
    uint64_t x = 0x243f6a8885a308d3ULL;
    for (size_t i = from; i < d.size(); ++i) d[i] = char((x = x * 6364136223846793005ULL + 1442695040888963407ULL) >> 56);
}

TEST(SyzygyDamaged, TheEngineNamesTheFileAndPlaysOnWithoutTheTablesAdvice) {
    struct Row {
        const char* what;
        std::function<void(Scratch&)> damage;
        const char* fen;
        const char* go;
        const char* wrong;  // a bestmove that would follow the damaged table; "" none
    } rows[] = {
        {"zeroed after the header (stack exhausted in the library)",
         [](Scratch& s) { s.damage("KQvKP.rtbw", [](Bytes& d) { std::fill(d.begin() + 64, d.end(), 0); }); },
         "8/8/3k4/8/3K4/2p5/8/Q7 w - - 0 1", "go depth 6", ""},
        {"bytes 36-37 ff ff (the library's assertion)",
         [](Scratch& s) { s.damage("KQvK.rtbw", [](Bytes& d) { d[36] = d[37] = char(0xff); }); },
         "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "go depth 6", ""},
        {"a symbol index past its table (a wild write)",
         [](Scratch& s) {
             s.damage("KQvK.rtbw", [](Bytes& d) { d[38] = char(0xfe), d[39] = char(0xff), d[40] = char(0x7f); });
         },
         "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "go depth 6", ""},
        {"every file random after 64 bytes", [](Scratch& s) { s.damage_all([](Bytes& d) { random_from(d, 64); }); },
         "1k1K4/8/8/8/n7/7b/8/8 w - - 0 1", "go movetime 200", ""},
        {"every file cut to 144 bytes",
         [](Scratch& s) { s.damage_all([](Bytes& d) { d.resize(std::min<size_t>(d.size(), 144)); }); },
         "1k1K4/8/8/8/n7/7b/8/8 w - - 0 1", "go movetime 200", ""},
        // Stalemate at once; the sound tables give e6e7, mate in 6.
        {"the last 40 % of every file random",
         [](Scratch& s) { s.damage_all([](Bytes& d) { random_from(d, d.size() * 6 / 10); }); },
         "7k/8/4Q3/8/8/1K6/8/8 w - - 0 1", "go movetime 200", "bestmove e6g6"},
    };
    for (const Row& row : rows) {
        Scratch scratch;
        row.damage(scratch);
        Session s;
        ASSERT_GE(s.child.pid, 0);
        s.send("uci");
        s.send("setoption name SyzygyPath value " + scratch.path.string());
        s.send("isready");
        if (!s.wait_for("readyok")) {
            ADD_FAILURE() << row.what << ": no readyok";
            s.quit();
            continue;
        }
        bool named = false;
        for (const std::string& line : s.lines)
            named = named || line.rfind("info string Error: damaged Syzygy table " + scratch.path.string() + "/", 0) == 0;
        EXPECT_TRUE(named) << row.what;
        s.send(std::string("position fen ") + row.fen);
        s.send(row.go);
        if (!s.wait_for("bestmove")) {
            ADD_FAILURE() << row.what << ": no bestmove";
            s.quit();
            continue;
        }
        EXPECT_NE(s.lines.back(), "bestmove 0000") << row.what;
        if (*row.wrong) {
            EXPECT_NE(s.lines.back().rfind(row.wrong, 0), 0u) << row.what << ": " << s.lines.back();
        }
        EXPECT_EQ(s.quit(), 0) << row.what;
    }
}

// A FIFO named like a table: opening it would wait for a writer for ever.
// Loading returns, names the file in each protocol's form, the next command
// is answered and quit is read.
TEST(SyzygyDamaged, AFifoNamedLikeATableIsLeftAlone) {
    Scratch scratch;
    fs::remove(scratch.path / "KQvK.rtbw");
    ASSERT_EQ(mkfifo((scratch.path / "KQvK.rtbw").c_str(), 0600), 0);
    const std::string file = scratch.path.string() + "/KQvK.rtbw";
    struct Row {
        std::vector<std::string> input;
        std::string answer;  // the line that follows the load's lines
        std::vector<std::string> expected;
    } rows[] = {
        {{"uci", "setoption name SyzygyPath value " + scratch.path.string(), "isready"},
         "readyok",
         {"info string Error: damaged Syzygy table " + file + " (not a regular file), left out",
          "info string Syzygy tablebases: 10 WDL and 11 DTZ tables, up to 4 pieces, 1 damaged file left out",
          "readyok"}},
        {{"xboard", "protover 2", "egtpath syzygy " + scratch.path.string(), "ping 1"},
         "pong 1",
         {"telluser Error: damaged Syzygy table " + file + " (not a regular file), left out",
          "telluser Syzygy tablebases: 10 WDL and 11 DTZ tables, up to 4 pieces, 1 damaged file left out",
          "pong 1"}},
    };
    for (const Row& row : rows) {
        Session s;
        ASSERT_GE(s.child.pid, 0);
        for (const std::string& line : row.input) s.send(line);
        ASSERT_TRUE(s.wait_for(row.answer)) << row.input[0];
        ASSERT_GE(s.lines.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(s.lines.end() - 3, s.lines.end()), row.expected);
        EXPECT_EQ(s.quit(), 0) << row.input[0];
    }
}

// Header damage found in use: one byte of KQvK.rtbz passed every check of
// the time, the load blamed KPvK.rtbz (whose probes reach KQvK through
// promotions) and kept the damaged file, and the next resize of the hash
// table died of the heap it had corrupted. Three bytes of KNvKP.rtbz did
// the same at the first probe. Both are named at loading now, and the
// engine searches, resizes and quits with status 0.
TEST(SyzygyDamaged, HeaderDamageIsNamedAtLoadingAndTheHeapStaysWhole) {
    struct Case {
        const char* file;
        std::function<void(Bytes&)> damage;
        const char* fen;
    } cases[] = {
        {"KQvK.rtbz", [](Bytes& d) { d[55] = char(0xe9); }, "8/8/3Q4/k7/4K3/8/8/8 w - - 0 1"},
        {"KNvKP.rtbz", [](Bytes& d) { d[39] = char(0x17), d[49] = char(0xb4), d[120] = char(0x92); },
         "8/8/8/8/2k5/8/1p6/1N2K3 w - - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Scratch tables;
        tables.damage(c.file, c.damage);
        Session s;
        s.send("uci");
        s.send("setoption name SyzygyPath value " + tables.path.string());
        s.send("isready");
        ASSERT_TRUE(s.wait_for("readyok"));
        int named = 0;
        for (const std::string& l : s.lines) {
            named += l.find(std::string("/") + c.file + " (") != std::string::npos;
            EXPECT_EQ(l.find("KPvK.rtbz"), std::string::npos) << l;
        }
        EXPECT_EQ(named, 1);
        s.send(std::string("position fen ") + c.fen);
        s.send("go depth 3");
        ASSERT_TRUE(s.wait_for("bestmove"));
        s.send("setoption name Hash value 64");
        s.send("isready");
        ASSERT_TRUE(s.wait_for("readyok"));
        EXPECT_EQ(s.quit(), 0);
    }
}

// The private folder of links exists only while tables load: a search
// killed by any signal leaves none behind, and a start-up sweeps the
// folders of engines that no longer run (by the process number in their
// name), never one of a running engine.
TEST(SyzygyFolders, NoneIsLeftBehindAndStaleOnesAreSwept) {
    const fs::path tmp = fs::temp_directory_path() / ("tavik-folders-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const fs::path stale = tmp / ("tavik-tables-" + std::to_string(dead) + "-AbCdEf");
    const fs::path live = tmp / ("tavik-tables-" + std::to_string(getpid()) + "-AbCdEf");
    for (const fs::path& f : {stale, live}) {
        fs::create_directories(f);
        std::ofstream(f / "KQvK.rtbw") << "x";
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
        SCOPED_TRACE(sig);
        Session s;
        s.send("uci");
        s.send("setoption name SyzygyPath value " + TABLES.string());
        s.send("isready");
        ASSERT_TRUE(s.wait_for("readyok"));
        s.send("position fen 8/8/3Q4/k7/4K3/8/8/8 w - - 0 1");
        s.send("go infinite");
        ASSERT_TRUE(s.wait_for("info depth"));
        kill(s.child.pid, sig);
        waitpid(s.child.pid, nullptr, 0);
        const std::string prefix = "tavik-tables-" + std::to_string(s.child.pid) + "-";
        for (const auto& entry : fs::directory_iterator(tmp))
            EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
    }
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

}  // namespace

#endif
