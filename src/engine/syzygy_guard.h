// The guard under which every Syzygy probe runs, and the state of the
// library's tables, which are process-wide (so is the little the engine
// knows of them, and a signal handler can reach it only this way).
#pragma once

#include "engine/syzygy.h"

#if defined(TAVIK_SYZYGY)

#include <setjmp.h>
#include <signal.h>

struct SyzygyTables {
    int largest;   // pieces of the largest table that may be probed; 0 switches probing off
    bool trusted;  // opened, and no probe has faulted since
    bool faulted;  // a probe faulted: the process's heap is no longer trusted
};
extern SyzygyTables syzygy_tables;
extern sigjmp_buf syzygy_fault_jump;
extern volatile sig_atomic_t syzygy_probing;

// Installs the handler of the faults a probe may raise (once; on a stack of
// its own).
void install_syzygy_guard();
// The tables off for good after a fault.
void switch_off_after_fault();

// The library's result for a probe, or SYZYGY_FAULT when a damaged file made
// the probe fault. sigsetjmp must stay in this frame while the probe runs.
template <class Probe>
unsigned guarded(Probe probe) {
    if (sigsetjmp(syzygy_fault_jump, 0)) {
        switch_off_after_fault();
        return SYZYGY_FAULT;
    }
    syzygy_probing = 1;
    const unsigned r = probe();
    syzygy_probing = 0;
    return r;
}

#endif
