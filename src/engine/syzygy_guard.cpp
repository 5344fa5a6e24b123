// The guard of the Syzygy probes: a fault inside a table (a wild read, a
// stack exhausted by endless recursion, the library's failed assertion)
// jumps back out of the probe, and the tables go off for the rest of the run.
#include "engine/syzygy_guard.h"

#if defined(TAVIK_SYZYGY)

SyzygyTables syzygy_tables;
sigjmp_buf syzygy_fault_jump;
volatile sig_atomic_t syzygy_probing = 0;

namespace {

constexpr int GUARDED_SIGNALS = 3;
constexpr int GUARDED[GUARDED_SIGNALS] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previous_action[GUARDED_SIGNALS];
bool guard_installed = false;
// The handler's own stack: a probe that recursed until the stack ran out
// still reaches the handler.
alignas(16) char guard_stack[64 * 1024];

// A fault while a probe reads a table leaves the probe: a wild read, a stack
// exhausted by endless recursion, or the library's assertion failing (it
// aborts). Any other such signal is handed back to whoever handled it
// before: a fault repeats under the old action, and abort raises again.
void on_fault(int sig) {
    if (syzygy_probing) {
        syzygy_probing = 0;
        siglongjmp(syzygy_fault_jump, 1);
    }
    for (int i = 0; i < GUARDED_SIGNALS; ++i)
        if (GUARDED[i] == sig) sigaction(sig, &previous_action[i], nullptr);
}

}  // namespace

void install_syzygy_guard() {
    if (guard_installed) return;
    stack_t stack{};
    stack.ss_sp = guard_stack;
    stack.ss_size = sizeof guard_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction a {};
    a.sa_handler = on_fault;
    // Not blocked while handled: the jump out does not restore the mask.
    a.sa_flags = SA_NODEFER | SA_ONSTACK;
    sigemptyset(&a.sa_mask);
    for (int i = 0; i < GUARDED_SIGNALS; ++i) sigaction(GUARDED[i], &a, &previous_action[i]);
    guard_installed = true;
}

// After a fault nothing of the library's state is trusted, nor the heap it
// may have written over: no table is probed or opened again.
void switch_off_after_fault() {
    syzygy_tables.largest = 0;
    syzygy_tables.trusted = false;
    syzygy_tables.faulted = true;
}


#endif
