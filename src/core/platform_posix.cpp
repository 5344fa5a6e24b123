// The operating-system layer for Linux and other POSIX systems. Standard
// input is read with read(2) one byte at a time: no user-space buffer ever
// holds input, so select() on descriptor 0 always sees what is still pending.
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "core/line_input.h"
#include "core/memory_files.h"
#include "core/platform.h"

namespace {

// One byte of standard input: 1 read, 0 end of input (or a read error).
int read_byte(char& ch) {
    for (;;) {
        ssize_t n = read(0, &ch, 1);
        if (n == 1) return 1;
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

}  // namespace

// select() sees every pending byte whichever protocol word came first.
void set_plain_protocol(bool) {}

bool input_pending() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(0, &readable);
    timeval zero = {0, 0};
    return select(1, &readable, nullptr, nullptr, &zero) > 0;
}

ReadStatus read_line(LineReader& reader, char* buf, int cap) { return assemble_line(reader, buf, cap, read_byte); }

ReadStatus poll_line(LineReader& reader, char* buf, int cap) {
    return assemble_line(reader, buf, cap, read_byte, input_pending);
}

bool read_first_line(char* buf, int max_chars) { return assemble_first_line(buf, max_chars, read_byte); }

void ignore_interrupt_signal() { std::signal(SIGINT, SIG_IGN); }

void sleep_ms(int ms) {
    if (ms <= 0) return;
    timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

namespace {

// The control group's memory, from wherever this system mounts version 2
// (alone, or beside version 1 as "unified").
CgroupMemory own_cgroup_memory() {
    char text[4096];
    if (!read_small_file("/proc/self/cgroup", text, sizeof text)) return {0, 0};
    const bool v2_alone = access("/sys/fs/cgroup/cgroup.controllers", F_OK) == 0;
    return cgroup_memory(text, "/sys/fs/cgroup/memory", v2_alone ? "/sys/fs/cgroup" : "/sys/fs/cgroup/unified");
}

// The smaller of two figures where 0 means unknown.
uint64_t smaller_known(uint64_t a, uint64_t b) { return a && b ? std::min(a, b) : a ? a : b; }

}  // namespace

uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    const uint64_t ram = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
    return smaller_known(ram, own_cgroup_memory().limit);
}

bool memory_is_group_limit() {
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    const uint64_t ram = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
    const uint64_t group = own_cgroup_memory().limit;
    return group && (!ram || group < ram);
}

uint64_t available_memory() {
    char text[8192];
    const uint64_t available = read_small_file("/proc/meminfo", text, sizeof text) ? meminfo_available(text) : 0;
    return smaller_known(available, own_cgroup_memory().room);
}

// Anonymous mappings come zeroed; their pages are backed on first touch
// (with huge pages each first touch zeroes 2 MB), or all at once by
// prefault_table.
void* allocate_table(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

// The kernel backs the range writable without touching it (Linux 5.14 and
// later) and says when it cannot; a kernel without the call (EINVAL) has
// each page read and written back unchanged, which cannot tell a failure.
bool prefault_table(void* p, size_t bytes) {
    if (!p || bytes == 0) return true;
#ifdef MADV_POPULATE_WRITE
    for (;;) {
        if (madvise(p, bytes, MADV_POPULATE_WRITE) == 0) return true;
        if (errno == EINTR || errno == EAGAIN) continue;
        if (errno != EINVAL) return false;
        break;
    }
#endif
    volatile unsigned char* bytes_of = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < bytes; i += 4096) bytes_of[i] = bytes_of[i];
    return true;
}

void release_table(void* p, size_t bytes) {
    if (p) munmap(p, bytes);
}
