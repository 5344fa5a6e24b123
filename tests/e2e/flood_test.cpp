// A flood of commands held back during a search: 10,000 lines that must wait
// for its end arrive before the "stop" (or "ponderhit", "isready", "quit"),
// which must still act at once; afterwards every held-back line runs, in
// order. A writer thread feeds the engine, so that an engine that stops
// reading shows as a missing answer rather than a test that hangs.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_child.h"

namespace {

constexpr int FLOOD = 10000;
constexpr int HANG_MS = 30000;

struct Flooded {
    EngineChild child;
    std::thread writer;
    std::string buffer;

    explicit Flooded(std::string input) : child(start_engine()) {
        writer = std::thread([fd = child.in, text = std::move(input)] {
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
        });
    }
    ~Flooded() {
        if (child.pid > 0) kill(child.pid, SIGKILL);
        writer.join();
        close(child.in);
        close(child.out);
        if (child.pid > 0) waitpid(child.pid, nullptr, 0);
    }

    // The next output line before the deadline; false once the engine has
    // ended or the deadline has passed.
    bool next_line(std::string& line, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (const size_t end = buffer.find('\n'); end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{child.out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = read(child.out, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, size_t(n));
        }
    }

    // The lines up to and including the first that begins with prefix.
    // An engine that stops reading still prints its progress lines: the
    // wait has one deadline for all of them.
    std::vector<std::string> until(const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_MS);
        std::vector<std::string> lines;
        std::string line;
        while (next_line(line, deadline)) {
            lines.push_back(line);
            if (line.rfind(prefix, 0) == 0) return lines;
        }
        ADD_FAILURE() << "no line beginning with \"" << prefix << "\" after " << lines.size() << " lines";
        return lines;
    }
};

// Alternating held-back lines of two kinds, numbered so that their order
// shows in the answers: each position gets a one-move search of its own.
std::string flood_of_positions() {
    std::string text;
    for (int i = 0; i < FLOOD; ++i) text += "setoption name Hash value 1\n";
    text += "position startpos moves e2e4\ngo depth 1 searchmoves a7a6\n";
    text += "position startpos moves d2d4\ngo depth 1 searchmoves h7h6\n";
    return text;
}

TEST(Flood, StopPonderhitIsreadyAndQuitActBehindTenThousandHeldBackCommands) {
    struct Case {
        const char* name;
        const char* search;   // the search the flood arrives in
        const char* release;  // the line behind the flood that must act at once
    };
    const Case cases[] = {
        {"stop of go infinite", "go infinite", "stop"},
        {"ponderhit of go ponder (a one-second move)", "go ponder wtime 30000 btime 30000", "ponderhit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flooded engine(std::string("uci\nposition startpos\n") + c.search + "\n" + flood_of_positions() + "isready\n" +
                       c.release + "\n");
        engine.until("uciok");
        // isready comes behind the flood too: it is answered during the search.
        const std::vector<std::string> first = engine.until("bestmove");
        bool ready = false;
        for (const std::string& l : first) ready |= l == "readyok";
        EXPECT_TRUE(ready) << "isready behind the flood was not answered during the search";
        // Then every held-back line, in order: the two searches in turn.
        EXPECT_EQ(engine.until("bestmove").back(), "bestmove a7a6");
        EXPECT_EQ(engine.until("bestmove").back().substr(0, 14), "bestmove h7h6");
    }
}

TEST(Flood, QuitEndsTheEngineBehindTenThousandHeldBackCommands) {
    Flooded engine("uci\ngo infinite\n" + flood_of_positions() + "quit\n");
    engine.until("uciok");
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_MS);
    while (engine.next_line(line, deadline)) EXPECT_NE(line.rfind("bestmove", 0), 0u) << "quit answers no move";
    int status = -1;
    bool reaped = false;
    for (int i = 0; i < HANG_MS / 10 && !reaped; ++i) {
        reaped = waitpid(engine.child.pid, &status, WNOHANG) == engine.child.pid;
        if (!reaped) usleep(10000);
    }
    ASSERT_TRUE(reaped) << "the engine did not end on quit";
    engine.child.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
