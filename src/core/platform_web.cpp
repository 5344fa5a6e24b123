// The platform layer of the WebAssembly build, run inside a Web Worker. Each
// message posted to the worker is one input line; the worker's script queues
// it as bytes with a line end. Output lines go back through the runtime's
// standard output, which hands over one complete line at a time.
//
// One thread both searches and receives messages, so a message can only be
// delivered while the engine has handed control back to the browser's event
// loop. Waiting for a line and the pending test therefore suspend the
// WebAssembly stack (Asyncify) and resume it from the event loop: the pending
// test yields for one task (a message-channel round trip, with none of the
// clamping of timers) before it looks at the queue. The alternative, a
// SharedArrayBuffer read with Atomics, needs a cross-origin isolated page,
// which a plain static server does not give.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/line_input.h"
#include "core/platform.h"

// The queue itself lives in the worker's script (web/engine/worker-pre.js).
EM_JS(int, web_take_byte, (), { return Module.tavikInput.takeByte(); });
EM_JS(int, web_has_input, (), { return Module.tavikInput.hasInput() ? 1 : 0; });
EM_JS(int, web_yield_due, (), { return Module.tavikInput.yieldDue() ? 1 : 0; });
#ifndef TAVIK_WEB_NO_ASYNCIFY
EM_ASYNC_JS(void, web_wait_input, (int timeout_ms), { await Module.tavikInput.waitInput(timeout_ms); });
EM_ASYNC_JS(void, web_yield, (), { await Module.tavikInput.yieldOnce(); });
#else
// The benchmark's baseline without Asyncify: it is handed all of its input
// before it starts, never yields, and ends when the input runs out.
EM_JS(void, web_wait_input, (int timeout_ms), {
    if (timeout_ms < 0) throw new Error('input ended');
});
EM_JS(void, web_yield, (), {});
#endif

namespace {

// One byte of input, waiting for the next message while the queue is empty.
// A worker's input never ends: the page ends it by terminating the worker.
int read_byte(char& ch) {
    for (;;) {
        const int b = web_take_byte();
        if (b >= 0) {
            ch = char(b);
            return 1;
        }
        web_wait_input(-1);
    }
}

}  // namespace

void set_plain_protocol(bool) {}

// Bytes already queued are pending at once; otherwise the event loop runs for
// one task so that messages posted meanwhile reach the queue. A search polls
// after every root move, hundreds of times a second early on, and a yield
// costs tens of microseconds, so the worker's script lets one happen at most
// every few milliseconds (which is all it can delay a stop).
bool input_pending() {
    if (web_has_input()) return true;
    if (!web_yield_due()) return false;
    web_yield();
    return web_has_input() != 0;
}

ReadStatus read_line(LineReader& reader, char* buf, int cap) { return assemble_line(reader, buf, cap, read_byte); }

ReadStatus poll_line(LineReader& reader, char* buf, int cap) {
    return assemble_line(reader, buf, cap, read_byte, input_pending);
}

bool read_first_line(char* buf, int max_chars) { return assemble_first_line(buf, max_chars, read_byte); }

// A worker receives no signals.
void ignore_interrupt_signal() {}

// Sleeping also lets messages in; a message ends the sleep early, since every
// caller sleeps only to wait for input or a deadline.
void sleep_ms(int ms) {
    if (ms > 0) web_wait_input(ms);
}

// A page's memory is what the WebAssembly memory may grow to; the heap's own
// refusal is the only limit.
uint64_t physical_memory() { return 0; }
bool memory_is_group_limit() { return false; }
uint64_t available_memory() { return 0; }

// The tables come from the C heap, which grows the WebAssembly memory on
// demand; a request beyond the memory's limit fails and is reported. They
// are aligned to the 64-byte cache line, so that a table bucket is one line.
void* allocate_table(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = std::aligned_alloc(64, (bytes + 63) & ~size_t(63));
    if (p) std::memset(p, 0, bytes);
    return p;
}

void release_table(void* p, size_t) { std::free(p); }

// The WebAssembly memory is backed as it grows.
bool prefault_table(void*, size_t) { return true; }
