// The engine started as a child process with pipes on its standard input and
// output, the way an interface starts it. The end-to-end tests share it.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

struct EngineChild {
    pid_t pid = -1;  // -1: the pipes or the fork failed
    int in = -1;     // the engine's standard input, for writing
    int out = -1;    // the engine's standard output, for reading
};

struct ChildSetup {
    std::vector<std::string> arguments;
    const char* directory = nullptr;  // the engine's working directory; the caller's when null
    bool ignore_sigpipe = false;      // start the engine with the broken-pipe signal ignored
};

// Starts the engine. The caller ignores the broken-pipe signal from then on,
// so that writing to an engine that has ended is a failed write, not a death.
inline EngineChild start_engine(const ChildSetup& setup = {}) {
    std::vector<char*> argv{const_cast<char*>(TAVIK_BINARY)};
    for (const std::string& a : setup.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0) return {};
    if (pipe(from_child) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);  // inherited through exec
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        if (setup.directory && chdir(setup.directory) != 0) _exit(126);
        execv(TAVIK_BINARY, argv.data());
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    signal(SIGPIPE, SIG_IGN);
    if (pid < 0) {
        close(to_child[1]);
        close(from_child[0]);
        return {};
    }
    return {pid, to_child[1], from_child[0]};
}
