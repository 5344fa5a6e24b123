// Linux's memory files read as text.
#include "core/memory_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A limit file's value: a number of bytes, or "max" (none, 0). Version 1
// writes "no limit" as a huge number near 2^63; anything from 2^60 on is
// taken as none.
uint64_t limit_value(const char* text) {
    // Only the first three characters are compared, because the text read from the file still
    // carries its line end.
    if (std::strncmp(text, "max", 3) == 0) return 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // Text without digits leaves end at text and counts as no limit; a number too big for 64 bits
    // comes back from strtoull as its maximum and falls under the same test.
    if (end == text || v >= (1ull << 60)) return 0;
    return v;
}

uint64_t file_number(const std::string& path, bool& found) {
    char buf[64];
    found = read_small_file(path.c_str(), buf, sizeof buf);
    return found ? limit_value(buf) : 0;
}

// The group at path below root and every group above it: the smallest limit
// and the smallest room under a limit.
void walk_groups(std::string root, std::string path, const char* limit_name, const char* usage_name,
                 CgroupMemory& m) {
    for (;;) {
        bool found = false;
        const uint64_t limit = file_number(root + path + "/" + limit_name, found);
        if (limit) {
            bool used_found = false;
            const uint64_t used = file_number(root + path + "/" + usage_name, used_found);
            // Room never becomes 0 here, since 0 in m.room means no limit: with limit 1000, use
            // 400 gives 600, use 1000 or more gives 1, and an unreadable usage file gives the
            // whole 1000.
            const uint64_t room = used_found && used < limit ? limit - used : used_found ? 1 : limit;
            m.limit = m.limit ? std::min(m.limit, limit) : limit;
            m.room = m.room ? std::min(m.room, room) : room;
        }
        // The root's own files are read before the walk ends: "/a/b" goes to "/a", then to the
        // empty path, then returns.
        if (path.empty() || path == "/") return;
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
}

}  // namespace

bool read_small_file(const char* path, char* buf, int cap) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    // One byte is kept for the terminating zero, so cap must be at least 1; a longer file is cut
    // without notice.
    const size_t n = std::fread(buf, 1, size_t(cap - 1), f);
    std::fclose(f);
    buf[n] = 0;
    return true;
}

uint64_t meminfo_available(const char* text) {
    const char* p = std::strstr(text, "MemAvailable:");
    if (!p) return 0;
    char* end = nullptr;
    // 13 is the length of "MemAvailable:"; strtoull skips the blanks after it, and a figure of
    // 2048 kB gives 2097152 bytes.
    const unsigned long long kb = std::strtoull(p + 13, &end, 10);
    return end == p + 13 ? 0 : uint64_t(kb) * 1024;
}

CgroupMemory cgroup_memory(const char* text, const char* v1_root, const char* v2_root) {
    CgroupMemory m{0, 0};
    for (const char* line = text; line && *line;) {
        const char* eol = std::strchr(line, '\n');
        const std::string l(line, eol ? size_t(eol - line) : std::strlen(line));
        line = eol ? eol + 1 : nullptr;
        // hierarchy-ID:controller-list:path
        const size_t a = l.find(':'), b = a == std::string::npos ? a : l.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = l.substr(a + 1, b - a - 1), path = l.substr(b + 1);
        // "0::/a" has an empty controller list between its colons; both kinds of line feed the
        // same m, so the smallest figures win across hierarchies.
        if (l.compare(0, a, "0") == 0 && controllers.empty()) {
            walk_groups(v2_root, path, "memory.max", "memory.current", m);
        } else {
            // For "cpu,memory" from is 0, then 4, then 11, past the size of 10, which ends the
            // loop.
            for (size_t from = 0; from <= controllers.size();) {
                const size_t comma = std::min(controllers.find(',', from), controllers.size());
                if (controllers.compare(from, comma - from, "memory") == 0)
                    walk_groups(v1_root, path, "memory.limit_in_bytes", "memory.usage_in_bytes", m);
                from = comma + 1;
            }
        }
    }
    return m;
}
