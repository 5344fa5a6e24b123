// The memory of the engine's tables as the system sees it: backed under UCI
// before "uciok" (a first search may follow without "isready", on a clock
// that started with the "go"), and under xboard never at the default size
// before the interface could send "memory".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine_child.h"

namespace {

// A figure of /proc/PID/status ("VmRSS", "VmHWM") in kB; -1 when absent.
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

struct Session {
    EngineChild child = start_engine();
    std::string pending;
    ~Session() {
        close(child.in);
        close(child.out);
        waitpid(child.pid, nullptr, 0);
    }
    void send(const std::string& line) {
        const std::string data = line + "\n";
        ASSERT_EQ(write(child.in, data.data(), data.size()), ssize_t(data.size()));
    }
    // Reads output until a line beginning with prefix; false at its end.
    bool wait_for(const std::string& prefix) {
        for (;;) {
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                if (line.rfind(prefix, 0) == 0) return true;
            }
            char buf[4096];
            const ssize_t n = read(child.out, buf, sizeof buf);
            if (n <= 0) return false;
            pending.append(buf, size_t(n));
        }
    }
};

constexpr long MB = 1024;  // in kB

// The address sanitizer's shadow memory dwarfs the tables.
#ifdef __SANITIZE_ADDRESS__
constexpr bool MEMORY_MEASURABLE = false;
#else
constexpr bool MEMORY_MEASURABLE = true;
#endif

TEST(TableMemory, UciBacksTheTablesBeforeUciok) {
    if (!MEMORY_MEASURABLE) GTEST_SKIP() << "sanitizer build";
    Session s;
    ASSERT_GT(s.child.pid, 0);
    s.send("uci");
    ASSERT_TRUE(s.wait_for("uciok"));
    EXPECT_GT(status_kb(s.child.pid, "VmRSS"), 128 * MB);  // the 128 MB table and the caches
}

// "memory 8" comes after the handshake, just before "new": the tables never
// held more than that (today's default would have been 132 MB).
TEST(TableMemory, XboardMemoryBoundsThePeak) {
    if (!MEMORY_MEASURABLE) GTEST_SKIP() << "sanitizer build";
    Session s;
    ASSERT_GT(s.child.pid, 0);
    for (const char* line : {"xboard", "protover 2", "memory 8", "new", "sd 4", "go", "ping 1"}) s.send(line);
    ASSERT_TRUE(s.wait_for("pong 1"));
    const long peak = status_kb(s.child.pid, "VmHWM");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 8 * MB + 16 * MB);  // the tables and the program's own (about 6 MB)
}

}  // namespace
