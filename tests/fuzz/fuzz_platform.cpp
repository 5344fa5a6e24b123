// The fuzzing stand-in for platform_posix.cpp: same contract as the real
// layer (platform.h), but input comes from memory and time from a counter.
// Lines are cut by the same line assembly as on every real platform.
#include "fuzz_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bitboard.h"
#include "core/line_input.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/zobrist.h"
#include "engine/tables.h"
#include "eval/eval.h"
#include "protocol/uci/uci.h"
#include "protocol/xboard/xboard.h"
#include "engine/engine.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

const uint8_t* input_data = nullptr;
size_t input_size = 0;
size_t input_pos = 0;
int32_t clock_ms = 0;
Engine* bounded = nullptr;

// The debug commands perft and bench take as long as their depth asks; deeper
// than 2 they would only slow the fuzzer down, so the word is blunted.
// "quit" ends the process, which a fuzzer cannot survive: blunted as well.
void blunt_long_commands(char* line) {
    char* p = line;
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        char* word = p;
        while (*p && *p != ' ') ++p;
        size_t n = size_t(p - word);
        auto is = [&](const char* w) { return n == std::strlen(w) && std::memcmp(word, w, n) == 0; };
        if (is("quit")) {
            word[0] = 'Q';
        } else if (is("perft") || is("bench")) {
            const char* q = p;
            while (*q == ' ') ++q;
            if (!*q || *q == '-' || parse_int(q) > 2) word[0] = 'P';
        }
    }
}

}  // namespace

void fuzz_input_reset(const uint8_t* data, size_t size) {
    input_data = data;
    input_size = size;
    input_pos = 0;
    clock_ms = 0;
}

void fuzz_bound_searches(Engine* e) { bounded = e; }

void fuzz_start_up() {
    seed_random_with(1, 2);
    init_attack_tables();
    init_zobrist_keys();
    init_reduction_tables();
    nnue_init();
}

void fuzz_engine_begin(Engine& e, int protocol) {
    engine_init(e, protocol);
    e.output = protocol == PROTOCOL_XBOARD ? XBOARD_OUTPUT : UCI_OUTPUT;
    e.tt_size_mb = e.eval_cache_mb = e.pawn_cache_mb = 1;
    allocate_tables(e);
    fuzz_bound_searches(&e);
}

void fuzz_engine_end(Engine& e) {
    fuzz_bound_searches(nullptr);
    book_close(e.book);
    free_tt(e);
    free_eval_cache(e);
    free_pawn_cache(e);
}

void fuzz_silence_output() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

// Whatever the lines asked for, a search stays within a few thousand nodes.
static void bound_search() {
    if (bounded && (bounded->limits.nodes <= 0 || bounded->limits.nodes > FUZZ_NODE_LIMIT))
        bounded->limits.nodes = FUZZ_NODE_LIMIT;
}

// A search reads the clock when it starts and at every check: the bound is
// applied there, also after the end of input, when it polls no more.
int32_t now_ms() {
    bound_search();
    return ++clock_ms;
}

void set_unbuffered_streams() {}
void set_plain_protocol(bool) {}

// Called before each line a running search reads, after whatever the line
// before it asked for.
bool input_pending() {
    bound_search();
    return true;  // data, or the end of input, is always there to be read
}

// One byte of the fuzzer's input; false at its end.
static bool next_byte(char& ch) {
    if (input_pos >= input_size) return false;
    ch = char(input_data[input_pos++]);
    return true;
}

ReadStatus read_line(LineReader& reader, char* buf, int cap) {
    const ReadStatus status = assemble_line(reader, buf, cap, next_byte);
    if (status != ReadStatus::Eof) blunt_long_commands(buf);
    return status;
}

// The fuzzer's bytes are all there: a poll never waits, and never stops
// inside a line.
ReadStatus poll_line(LineReader& reader, char* buf, int cap) { return read_line(reader, buf, cap); }

bool read_first_line(char* buf, int max_chars) { return assemble_first_line(buf, max_chars, next_byte); }

void ignore_interrupt_signal() {}
void sleep_ms(int) {}

void* allocate_table(size_t bytes) {
    if (bytes == 0 || bytes > FUZZ_TABLE_CEILING) return nullptr;
    return std::calloc(1, bytes);
}

// The memory is not told: the table ceiling above plays a small machine.
uint64_t physical_memory() { return 0; }
uint64_t available_memory() { return 0; }

// calloc'ed tables need no faulting in ahead of use.
bool prefault_table(void*, size_t) { return true; }

void release_table(void* p, size_t) { std::free(p); }
