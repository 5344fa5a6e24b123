// The operating-system layer for the Windows console build. Standard input is
// read with ReadFile one byte at a time: no user-space buffer ever holds
// input, so PeekNamedPipe sees exactly what is still unread.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <csignal>
#include <cstdio>

#include "core/line_input.h"
#include "core/platform.h"

namespace {

// What the input functions know about standard input, learnt on first use.
struct InputState {
    HANDLE handle = nullptr;
    bool opened = false;     // handle obtained and console test made
    bool set_up = false;     // first pending test done
    bool console = false;    // standard input is a console, not a pipe or file
    bool plain = true;       // first line was "uci" or "xboard", not a "c" form
    bool line_open = false;  // a console line is read only in part
};

InputState input;

// Obtains the standard input handle once and tells a console from the rest.
void open_input() {
    if (input.opened) return;
    input.opened = true;
    input.handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    input.console = GetConsoleMode(input.handle, &mode) != 0;
}

// On the first pending test of a plain-protocol console, window and mouse
// input are switched off and the type-ahead emptied, so that only keys count.
void set_up_console() {
    input.set_up = true;
    open_input();
    DWORD mode = 0;
    if (input.plain && GetConsoleMode(input.handle, &mode)) {
        SetConsoleMode(input.handle, mode & ~(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(input.handle);
    }
}

// One byte of standard input: 1 read, 0 end of input (or a read error, such
// as the broken pipe left by an interface that has gone).
int read_byte(char& ch) {
    open_input();
    DWORD got = 0;
    if (!ReadFile(input.handle, &ch, 1, &got, nullptr) || got != 1) {
        input.line_open = false;
        return 0;
    }
    if (input.console) input.line_open = ch != '\n';
    return 1;
}

// Pipes and files: whatever PeekNamedPipe counts is pending; a handle it
// cannot peek counts as pending too (a file, whose reads never wait, or a
// broken pipe, whose read reports the end at once).
bool pipe_pending() {
    DWORD available = 0;
    if (!PeekNamedPipe(input.handle, nullptr, 0, nullptr, &available, nullptr)) return true;
    return available > 0;
}

// A key pressed in the console. Leading events that are no key press (key
// releases, focus, mouse, resize) are taken out of the queue so that they
// cannot hide a later press behind them.
bool key_press_pending() {
    INPUT_RECORD events[64];
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input.handle, &count) || count == 0) return false;
    if (!PeekConsoleInputA(input.handle, events, 64, &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
        if (events[i].EventType == KEY_EVENT && events[i].Event.KeyEvent.bKeyDown) {
            if (i > 0) ReadConsoleInputA(input.handle, events, i, &count);
            return true;
        }
    }
    if (count > 0) ReadConsoleInputA(input.handle, events, count, &count);
    return false;
}

}  // namespace

int32_t now_ms() { return int32_t(GetTickCount()); }

void set_unbuffered_streams() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void set_plain_protocol(bool plain) { input.plain = plain; }

// After a plain protocol word the rest of a console line already taken in
// counts first; then a console needs more than one input event, a pipe its
// peeked bytes. After a "c" form a console waits for a key press.
bool input_pending() {
    if (!input.set_up) set_up_console();
    if (input.line_open) return true;
    if (!input.console) return pipe_pending();
    if (!input.plain) return key_press_pending();
    DWORD events = 0;
    return GetNumberOfConsoleInputEvents(input.handle, &events) && events > 1;
}

ReadStatus read_line(LineReader& reader, char* buf, int cap) { return assemble_line(reader, buf, cap, read_byte); }

ReadStatus poll_line(LineReader& reader, char* buf, int cap) {
    return assemble_line(reader, buf, cap, read_byte, input_pending);
}

bool read_first_line(char* buf, int max_chars) { return assemble_first_line(buf, max_chars, read_byte); }

// Both the C library's signal and the console's own Ctrl+C delivery.
void ignore_interrupt_signal() {
    std::signal(SIGINT, SIG_IGN);
    SetConsoleCtrlHandler(nullptr, TRUE);
}

void sleep_ms(int ms) {
    if (ms > 0) Sleep(DWORD(ms));
}

uint64_t physical_memory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullTotalPhys) : 0;
}

bool memory_is_group_limit() { return false; }

uint64_t available_memory() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullAvailPhys) : 0;
}

// Committed virtual memory comes zeroed from the system.
void* allocate_table(size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_table(void* p, size_t) {
    if (p) VirtualFree(p, 0, MEM_RELEASE);
}

// Committed pages are backed on first touch: each one is read and written
// back unchanged. The commit charge already holds them, so this cannot fail.
bool prefault_table(void* p, size_t bytes) {
    if (!p) return true;
    volatile unsigned char* bytes_of = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < bytes; i += 4096) bytes_of[i] = bytes_of[i];
    return true;
}
