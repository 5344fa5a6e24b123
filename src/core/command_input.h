// The commands as they come in: standard input's line reader, the line being
// handled, and the store of commands held back while a search runs, with
// their operations. The command loops and the polling of a search share one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/platform.h"

// Room for the commands held back while a search runs, one after another:
// four lines of the longest kind, or thousands of short ones.
constexpr int DEFERRED_BYTES = 4 * INPUT_LINE_SIZE;

struct CommandInput {
    char line[INPUT_LINE_SIZE];
    // Standard input's line assembly, shared by the command loop and the
    // polling of a search (which may leave half a line in it).
    LineReader reader;
    bool line_too_long;  // the line just handed to a line handler did not fit line
    bool closed;         // standard input has ended; the loop ends after the search
    // Commands that would change the position or the tables, met while a
    // search runs: kept in arrival order, each with its terminator, and
    // executed once it has ended.
    int32_t deferred_used;  // bytes of deferred_text in use
    char deferred_text[DEFERRED_BYTES];
    // Where the store overflows in a flood of commands: a temporary file of
    // lines, read back from spill_read once the store has run empty.
    std::FILE* spill;
    int32_t spilled_lines;
    long spill_read, spill_write;
};

// Appends a line to the queue of commands held back until the running search
// has ended. A full store spills into a temporary file, so that the polling
// never stops reading and "stop", "ponderhit", "isready" and "quit" behind a
// flood still act at once; should no file be had, the line is refused with
// a message (after prefix) rather than an older one lost.
void defer_line(CommandInput& in, const char* prefix, const char* line);
// Holds back a command word that was read off a line, with the rest of it.
void defer_command(CommandInput& in, const char* prefix, const char* word, const char* rest);
// Moves the oldest held-back line into in.line; false when none waits.
bool take_deferred_line(CommandInput& in, const char* prefix);
