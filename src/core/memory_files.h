// The figures of Linux's memory files: what /proc/meminfo calls available,
// and the memory limit of the control group a process runs in (version 2
// "memory.max", version 1 "memory.limit_in_bytes") with the room left under
// it. Plain text parsing and file reads, so the tests can give their own.
#pragma once

#include <cstdint>

// Bytes of the "MemAvailable:" line of a /proc/meminfo text; 0 when absent.
uint64_t meminfo_available(const char* meminfo_text);

// A control group's memory: its smallest limit over the group and the groups
// above it, and the smallest room (limit less use) among them; 0 for no limit.
struct CgroupMemory {
    uint64_t limit;
    uint64_t room;
};

// The memory of the groups a /proc/self/cgroup text names: version 2 ("0::
// PATH") under v2_root, version 1 (a "memory" controller line) under v1_root.
CgroupMemory cgroup_memory(const char* proc_cgroup_text, const char* v1_root, const char* v2_root);

// A whole small text file into buf (capacity cap), false when unreadable.
bool read_small_file(const char* path, char* buf, int cap);
