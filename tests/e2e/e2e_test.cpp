// End-to-end tests: the built engine is started as an interface starts it,
// fed a scripted standard input, and its whole standard output compared.
//
// A case file (tests/data/e2e/*.e2e) holds, line by line:
//   > text        a line sent to the engine (all are sent in order)
//   > !wait regex wait, before sending more, for an output line that matches
//                 the regex whole, counting only lines after the one the
//                 previous wait matched (so that a script can pace itself
//                 by bestmoves and pongs, however slow the machine)
//   > !raw text   text sent without a line end (half a line)
//   < text        an output line that must match exactly
//   ~ regex       an output line that must match the ECMAScript regex whole
//   ...           any number of output lines (matched lazily)
//   = N           the exit status expected (default 0)
//   $ words       command-line arguments of the engine (default none)
//   # text        a comment
// Without arguments the engine's first line announces it; the runner checks
// that line in every such case, and the expectations cover the lines after it.
// After the last input line the engine's standard input is closed. The engine
// runs in tests/data, so a case names test files relative to it (syzygy/...);
// the cases named syzygy_* need a build with tablebases and are skipped in
// one without.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/version.h"
#include "engine_child.h"

namespace {

struct Expect {
    enum Kind { Exact, Regex, Skip } kind;
    std::string text;
};

struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> input;
    std::vector<Expect> expected;
    int exit_status = 0;
};

Case load_case(const std::filesystem::path& path) {
    Case c;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("> ", 0) == 0 || line == ">")
            c.input.push_back(line.size() > 2 ? line.substr(2) : "");
        else if (line.rfind("< ", 0) == 0 || line == "<")
            c.expected.push_back({Expect::Exact, line.size() > 2 ? line.substr(2) : ""});
        else if (line.rfind("~ ", 0) == 0)
            c.expected.push_back({Expect::Regex, line.substr(2)});
        else if (line == "...")
            c.expected.push_back({Expect::Skip, ""});
        else if (line.rfind("= ", 0) == 0)
            c.exit_status = std::stoi(line.substr(2));
        else if (line.rfind("$ ", 0) == 0) {
            std::istringstream words(line.substr(2));
            for (std::string word; words >> word;) c.arguments.push_back(word);
        }
    }
    return c;
}

struct RunResult {
    std::vector<std::string> lines;
    int exit_status = -1;
    bool timed_out = false;
    std::string unmet_wait;  // the regex of a wait the output ended without
};

// The engine's output as it arrives, split into lines, shared by the reader
// and the writer that waits for lines.
struct Output {
    std::mutex mutex;
    std::condition_variable grew;
    std::vector<std::string> lines;
    bool ended = false;
};

// Waits until a line from index from on matches re whole; the index after it,
// or -1 when the output ended first.
long wait_for_line(Output& o, size_t from, const std::regex& re) {
    std::unique_lock lock(o.mutex);
    for (size_t i = from;;) {
        for (; i < o.lines.size(); ++i)
            if (std::regex_match(o.lines[i], re)) return long(i + 1);
        if (o.ended) return -1;
        o.grew.wait(lock);
    }
}

// Runs the engine with the arguments and the scripted input; kills it after
// timeout_s seconds.
RunResult run_engine(const std::vector<std::string>& arguments, const std::vector<std::string>& input,
                     int timeout_s = 60) {
    const EngineChild child = start_engine({arguments, TAVIK_E2E_DATA "/..", false});
    if (child.pid < 0) return {};
    const pid_t pid = child.pid;
    Output output;
    RunResult r;
    std::thread writer([&] {
        size_t seen = 0;
        for (const std::string& line : input) {
            if (line.rfind("!wait ", 0) == 0) {
                const long next = wait_for_line(output, seen, std::regex(line.substr(6)));
                if (next < 0) {
                    r.unmet_wait = line.substr(6);
                    break;
                }
                seen = size_t(next);
                continue;
            }
            const std::string data = line.rfind("!raw ", 0) == 0 ? line.substr(5) : line + "\n";
            if (write(child.in, data.data(), data.size()) < 0) break;
        }
        close(child.in);
    });
    std::thread killer([pid, timeout_s] {
        for (int i = 0; i < timeout_s * 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Ended (and left for waitpid below to collect)?
            siginfo_t info{};
            if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return;
        }
        kill(pid, SIGKILL);
    });
    std::string partial;
    char buf[4096];
    ssize_t n;
    while ((n = read(child.out, buf, sizeof buf)) > 0) {
        partial.append(buf, size_t(n));
        std::lock_guard lock(output.mutex);
        for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
            output.lines.push_back(partial.substr(0, end));
        output.grew.notify_all();
    }
    close(child.out);
    {
        std::lock_guard lock(output.mutex);
        if (!partial.empty()) output.lines.push_back(partial);
        output.ended = true;
        output.grew.notify_all();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    writer.join();
    killer.join();
    if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
    else r.timed_out = true;
    r.lines = output.lines;
    return r;
}

bool matches(const Expect& e, const std::string& line) {
    if (e.kind == Expect::Exact) return e.text == line;
    return std::regex_match(line, std::regex(e.text));
}

// Backtracking match of the expectations against the output lines.
bool match_from(const std::vector<Expect>& ex, size_t i, const std::vector<std::string>& lines, size_t j) {
    if (i == ex.size()) return j == lines.size();
    if (ex[i].kind == Expect::Skip) {
        for (size_t k = j; k <= lines.size(); ++k)
            if (match_from(ex, i + 1, lines, k)) return true;
        return false;
    }
    return j < lines.size() && matches(ex[i], lines[j]) && match_from(ex, i + 1, lines, j + 1);
}

std::string describe(const Case& c, const RunResult& r) {
    std::string s = "expected:\n";
    for (const Expect& e : c.expected)
        s += (e.kind == Expect::Exact ? "< " : e.kind == Expect::Regex ? "~ " : "") + e.text +
             (e.kind == Expect::Skip ? "...\n" : "\n");
    s += "got:\n";
    for (const std::string& l : r.lines) s += "| " + l + "\n";
    return s;
}

class ScriptTest : public testing::TestWithParam<std::string> {};

TEST_P(ScriptTest, OutputMatches) {
#if !defined(TAVIK_SYZYGY)
    if (GetParam().rfind("syzygy_", 0) == 0) GTEST_SKIP() << "a build without tablebases";
#endif
    std::filesystem::path path = std::filesystem::path(TAVIK_E2E_DATA) / (GetParam() + ".e2e");
    Case c = load_case(path);
    RunResult r = run_engine(c.arguments, c.input);
    ASSERT_FALSE(r.timed_out) << "engine did not end\n" << describe(c, r);
    EXPECT_EQ(r.unmet_wait, "") << "the output ended before a line the script waits for\n" << describe(c, r);
    if (c.arguments.empty()) {
        // Waiting for its interface, the engine first announces itself.
        const std::string banner = std::string(ENGINE_NAME) + " " + ENGINE_VERSION + " by " + ENGINE_AUTHOR;
        ASSERT_FALSE(r.lines.empty()) << "no announcement line\n" << describe(c, r);
        EXPECT_EQ(r.lines.front(), banner);
        r.lines.erase(r.lines.begin());
    }
    EXPECT_EQ(r.exit_status, c.exit_status);
    EXPECT_TRUE(match_from(c.expected, 0, r.lines, 0)) << describe(c, r);
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TAVIK_E2E_DATA, ec))
        if (entry.path().extension() == ".e2e") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
