// Line assembly shared by every platform: the platform supplies one byte at a
// time (false at the end of input); these turn the bytes into command lines.
#pragma once

#include <cstring>

#include "core/platform.h"

// NUL bytes become spaces so that the line stays one zero-terminated text;
// a carriage return is dropped only when it ends the line. A line longer than
// the buffer is consumed to its end and reported, never handed on in pieces.
// A byte is read only while pending() says it can be had without waiting;
// otherwise the line so far stays in the reader and the answer is Partial.
template <typename ReadByte, typename Pending>
ReadStatus assemble_line(LineReader& r, char* buf, int cap, ReadByte&& read_byte, Pending&& pending) {
    char ch;
    bool ended = false;
    while (pending()) {
        if (!read_byte(ch)) {
            ended = true;
            break;
        }
        r.started = true;
        if (ch == '\n') {
            ended = true;
            break;
        }
        if (r.pending_cr) {
            r.pending_cr = false;
            if (r.length < INPUT_LINE_SIZE - 1) r.text[r.length++] = '\r';
            else r.too_long = true;
        }
        if (ch == '\r') {
            r.pending_cr = true;
            continue;
        }
        if (ch == 0) ch = ' ';
        if (r.length < INPUT_LINE_SIZE - 1) r.text[r.length++] = ch;
        else r.too_long = true;
    }
    if (!ended) return ReadStatus::Partial;
    const bool any = r.started;
    if (r.length > cap - 1) {
        r.length = cap - 1;
        r.too_long = true;
    }
    const ReadStatus status = r.too_long ? ReadStatus::TooLong : ReadStatus::Ok;
    std::memcpy(buf, r.text, size_t(r.length));
    buf[r.length] = 0;
    r.length = 0;
    r.started = r.too_long = r.pending_cr = false;
    return any ? status : ReadStatus::Eof;
}

// The blocking read: every byte may be waited for.
template <typename ReadByte>
ReadStatus assemble_line(LineReader& r, char* buf, int cap, ReadByte&& read_byte) {
    return assemble_line(r, buf, cap, read_byte, [] { return true; });
}

// At most max_chars characters of the first line; the rest of a longer line
// stays unread for the command loop.
template <typename ReadByte>
bool assemble_first_line(char* buf, int max_chars, ReadByte&& read_byte) {
    int len = 0;
    bool any = false, line_ended = false;
    char ch;
    while (len < max_chars && read_byte(ch)) {
        any = true;
        if (ch == '\n') {
            line_ended = true;
            break;
        }
        buf[len++] = ch;
    }
    if (line_ended && len > 0 && buf[len - 1] == '\r') --len;
    buf[len] = 0;
    return any;
}
