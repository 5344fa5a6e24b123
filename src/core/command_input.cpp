// The held-back store: lines in memory while they fit, then in a
// temporary file, always taken back in the order they came.
#include "core/command_input.h"

#include <cstring>

// A line that finds the store full, or finds older lines already spilled,
// goes to the end of the spill file (made at the first need, gone with the
// process), so that the order of the commands stays the order of arrival.
void defer_line(CommandInput& in, const char* prefix, const char* line) {
    const int length = int(std::strlen(line)) + 1;
    if (in.spilled_lines == 0 && length <= DEFERRED_BYTES - in.deferred_used) {
        std::memcpy(in.deferred_text + in.deferred_used, line, size_t(length));
        in.deferred_used += length;
        return;
    }
    if (!in.spill) in.spill = std::tmpfile();
    if (!in.spill || std::fseek(in.spill, in.spill_write, SEEK_SET) != 0 || std::fputs(line, in.spill) < 0 ||
        std::fputc('\n', in.spill) == EOF || std::fflush(in.spill) != 0) {
        std::printf("%s Error: too many commands during the search, ignored: %s\n", prefix, line);
        return;
    }
    in.spill_write = std::ftell(in.spill);
    ++in.spilled_lines;
}

namespace {

// Moves spilled lines back into the empty store, oldest first, as many as it
// takes; an unreadable spill file loses its lines with a message.
void refill_from_spill(CommandInput& in, const char* prefix) {
    if (std::fseek(in.spill, in.spill_read, SEEK_SET) != 0) in.spilled_lines = 0;
    char line[INPUT_LINE_SIZE + 1];
    while (in.spilled_lines > 0 && DEFERRED_BYTES - in.deferred_used >= INPUT_LINE_SIZE) {
        if (!std::fgets(line, sizeof line, in.spill)) {
            std::printf("%s Error: %d commands held back during the search were lost\n", prefix, in.spilled_lines);
            in.spilled_lines = 0;
            break;
        }
        line[std::strcspn(line, "\n")] = 0;
        const int length = int(std::strlen(line)) + 1;
        std::memcpy(in.deferred_text + in.deferred_used, line, size_t(length));
        in.deferred_used += length;
        --in.spilled_lines;
    }
    in.spill_read = std::ftell(in.spill);
    if (in.spilled_lines == 0) in.spill_read = in.spill_write = 0;
}

}  // namespace

void defer_command(CommandInput& in, const char* prefix, const char* word, const char* rest) {
    char line[INPUT_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s%s%s", word, *rest ? " " : "", rest);
    defer_line(in, prefix, line);
}

bool take_deferred_line(CommandInput& in, const char* prefix) {
    if (in.deferred_used == 0 && in.spilled_lines > 0) refill_from_spill(in, prefix);
    if (in.deferred_used == 0) return false;
    const int length = int(std::strlen(in.deferred_text)) + 1;
    std::memcpy(in.line, in.deferred_text, size_t(length));
    in.deferred_used -= length;
    std::memmove(in.deferred_text, in.deferred_text + length, size_t(in.deferred_used));
    return true;
}
