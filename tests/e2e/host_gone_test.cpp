// The interface goes away: it closes its end of the engine's output while
// the engine idles, searches or analyses, with the broken-pipe signal left
// as it is or ignored (as many hosts start their engines). The engine must
// end at once with status 0, never die by the signal nor keep running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_child.h"

namespace {

struct Ending {
    bool exited = false;  // ended by itself (not by a signal, not still running)
    int status = -1;
};

// Starts the engine, sends lines, then closes the engine's output pipe and
// sends after_close (its standard input stays open). Waits up to 5 s.
Ending close_output_after(const std::vector<std::string>& lines, const std::vector<std::string>& after_close,
                          bool ignore_sigpipe) {
    const EngineChild child = start_engine({{}, nullptr, ignore_sigpipe});
    if (child.pid < 0) return {};
    const pid_t pid = child.pid;
    auto send = [&](const std::string& line) {
        std::string data = line + "\n";
        (void)!write(child.in, data.data(), data.size());
    };
    for (const std::string& line : lines) send(line);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(child.out);
    for (const std::string& line : after_close) send(line);

    Ending ending;
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ending.exited = WIFEXITED(status);
            ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ending.status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(child.in);
    return ending;
}

struct Case {
    const char* name;
    std::vector<std::string> lines;        // before the output is closed
    std::vector<std::string> after_close;  // the interface still writes
};

TEST(HostGone, EndsAtOnceWithStatusZero) {
    const Case cases[] = {
        {"UCI idle, answering isready", {"uci"}, {"isready"}},
        {"UCI infinite search", {"uci", "go infinite"}, {}},
        {"UCI ponder search", {"uci", "position startpos moves e2e4", "go ponder wtime 100000 btime 100000"}, {}},
        {"UCI infinite search that found its mate", {"uci", "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
                                                      "go infinite depth 2"}, {"isready"}},
        {"xboard analysis", {"xboard", "protover 2", "new", "analyze"}, {}},
        {"xboard idle, answering ping", {"xboard", "protover 2"}, {"ping 3"}},
    };
    for (const Case& c : cases) {
        for (bool ignore_sigpipe : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ignore_sigpipe ? ", SIGPIPE ignored" : ", SIGPIPE default"));
            Ending ending = close_output_after(c.lines, c.after_close, ignore_sigpipe);
            EXPECT_TRUE(ending.exited) << "status " << ending.status;
            EXPECT_EQ(ending.status, 0);
        }
    }
}

}  // namespace
