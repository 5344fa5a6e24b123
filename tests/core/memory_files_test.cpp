// Linux's memory files: the available figure of /proc/meminfo and the
// control groups' limits (a fixture tree of both versions in data/cgroup).
#include <gtest/gtest.h>

#include <string>

#include "core/memory_files.h"

namespace {

TEST(MemoryFiles, MeminfoAvailable) {
    EXPECT_EQ(meminfo_available("MemTotal:       24678064 kB\nMemFree:         1000 kB\n"
                                "MemAvailable:   22034600 kB\nBuffers: 5 kB\n"),
              uint64_t(22034600) * 1024);
    EXPECT_EQ(meminfo_available("MemTotal: 100 kB\nMemFree: 50 kB\n"), 0u);  // kernels before 3.14
    EXPECT_EQ(meminfo_available("MemAvailable: junk\n"), 0u);
}

// The smallest limit and the smallest room over the group and its parents;
// version 1's "no limit" (a number near 2^63) and version 2's "max" are none.
TEST(MemoryFiles, ControlGroupLimits) {
    const std::string root = std::string(TAVIK_TEST_DATA) + "/cgroup";
    const std::string v1 = root + "/v1/memory", v2 = root + "/v2";
    struct Row {
        const char* name;
        const char* proc_self_cgroup;
        uint64_t limit, room;
    } rows[] = {
        // job's 4 GB lies above box's 2 GB, of which 1 GB is in use
        {"version 1", "4:memory:/box/job\n3:cpuset:/\n", 2147483648u, 1073741824u},
        {"version 1, several controllers on the line", "5:cpu,memory:/box/job\n", 2147483648u, 1073741824u},
        {"version 2 (box says max)", "0::/box/job\n", 805306368u, 536870912u},
        {"hybrid: both", "4:memory:/box\n0::/box/job\n", 805306368u, 536870912u},
        {"the top group only: no limit", "4:memory:/\n0::/\n", 0, 0},
        {"a group the tree does not have", "0::/elsewhere\n4:memory:/gone\n", 0, 0},
        {"no memory controller", "1:cpu:/box\n", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const Row& r : rows) {
        const CgroupMemory m = cgroup_memory(r.proc_self_cgroup, v1.c_str(), v2.c_str());
        EXPECT_EQ(m.limit, r.limit) << r.name;
        EXPECT_EQ(m.room, r.room) << r.name;
    }
}

}  // namespace
