// What the POSIX and WebAssembly platform layers share: the millisecond
// clock and the unbuffered streams.
#include <sys/time.h>

#include <csignal>
#include <cstdio>

#include "core/platform.h"

int32_t now_ms() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return int32_t(uint32_t(int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000));
}

// A worker's output is no pipe: only a process ignores the broken-pipe signal.
void set_unbuffered_streams() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
#if !defined(__EMSCRIPTEN__)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
