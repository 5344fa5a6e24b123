// Everything that depends on the operating system: the millisecond clock,
// unbuffered streams, line input with a non-blocking pending test, signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Wall-clock milliseconds (seconds * 1000 + microseconds / 1000), truncated to 32 bits.
int32_t now_ms();
// Milliseconds from start to now on the 32-bit millisecond clock, right
// across its wrap (every 49.7 days): the difference is taken modulo 2^32.
inline int32_t ms_between(int32_t start, int32_t now) { return int32_t(uint32_t(now) - uint32_t(start)); }

// Standard output and input unbuffered: every write reaches the interface at
// once. A write into a pipe the interface has closed then fails with an error
// (see output_failed) instead of ending the program by a signal.
void set_unbuffered_streams();

// A write to standard output has failed: the interface is gone, and nothing
// the engine says can reach anyone any more.
inline bool output_failed() { return std::ferror(stdout) != 0; }

// Records whether the first line was a plain protocol word ("uci", "xboard")
// rather than a "c" form; the Windows build chooses its pending test by it.
void set_plain_protocol(bool plain);

// True when standard input has data (or its end) that can be read without waiting.
bool input_pending();

// Size in MB of the transposition table until an option sets it. The
// WebAssembly build runs in a browser tab, which on a phone gets little memory.
#ifdef __EMSCRIPTEN__
constexpr int DEFAULT_HASH_MB = 16;
#else
constexpr int DEFAULT_HASH_MB = 128;
#endif

// Interfaces send the whole game on every move ("position startpos moves
// ..."): a line must hold thousands of plies, so it is far longer than a
// command needs.
constexpr int INPUT_LINE_SIZE = 32768;

// Partial: the line end has not arrived yet (only poll_line says so).
enum class ReadStatus { Ok, TooLong, Eof, Partial };

// A line being assembled. The poll of a running search takes only the bytes
// that have arrived and keeps them here until their line end comes, so that
// half a line never holds the search up; the next read, polled or waiting,
// goes on from them. One reader serves every read of a run.
struct LineReader {
    char text[INPUT_LINE_SIZE];
    int length;
    bool started, too_long, pending_cr;
};

// Reads one line into buf (capacity cap, 2 <= cap <= INPUT_LINE_SIZE),
// without the line end; a carriage return before the line end is dropped
// too. A line that does not fit is consumed whole and reported TooLong (buf
// then holds its first cap-1 chars). Eof when the input ended before any
// character of a new line.
ReadStatus read_line(LineReader& reader, char* buf, int cap);
// read_line without waiting: the bytes that can be read at once, then
// Partial (buf untouched) when the line end is not among them.
ReadStatus poll_line(LineReader& reader, char* buf, int cap);

// Reads at most max_chars characters of the first line (stopping after the
// newline, which is dropped); the rest of a longer line stays in the input.
// False at the end of input before any character.
bool read_first_line(char* buf, int max_chars);

// Sets the interrupt signal to be ignored.
void ignore_interrupt_signal();

// Sleeps for the given number of milliseconds.
void sleep_ms(int ms);

// The machine's physical memory in bytes, or the memory limit of the
// process's control group when that is smaller; 0 when the system does not say.
uint64_t physical_memory();
// Whether physical_memory is the control group's limit: then the engine is
// given a share of memory set aside for it, not a machine's.
bool memory_is_group_limit();
// The memory the system could give now without swapping or killing
// anything: what it calls available, or the room left under the control
// group's limit when that is smaller; 0 when the system does not say.
uint64_t available_memory();

// Zeroed memory for a hash table, or nullptr when the system cannot give it.
// Large tables are backed by huge pages where the system offers them: the
// table is probed at random, and small pages would miss the TLB on nearly
// every probe.
// The pages may be backed only on first use (see prefault_table).
void* allocate_table(size_t bytes);
void release_table(void* p, size_t bytes);
// Backs every page of a table from allocate_table with memory now, keeping
// what it holds, so that a search does not wait for first touches. Kept
// apart from the allocation: a run that never searches (perft, a script
// that sets options and quits) never pays for it. False when the system
// refused to back some page: the table is not to be counted on at that size.
bool prefault_table(void* p, size_t bytes);

// A table of count entries of entry_size bytes, or when that much cannot be
// had the largest of count / 2, count / 4, ... down to smallest entries; count
// is set to the entries obtained. nullptr, count unchanged, when none could be.
inline void* allocate_table_halving(uint32_t& count, uint32_t smallest, size_t entry_size) {
    for (uint32_t n = count; n >= smallest && n > 0; n /= 2) {
        if (void* p = allocate_table(size_t(n) * entry_size)) {
            count = n;
            return p;
        }
    }
    return nullptr;
}
