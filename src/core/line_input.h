// Line assembly shared by every platform: the platform supplies one byte at a
// time (false at the end of input); these turn the bytes into command lines.
#pragma once

#include "core/platform.h"

// NUL bytes become spaces so that the line stays one zero-terminated text;
// a carriage return is dropped only when it ends the line. A line longer than
// the buffer is consumed to its end and reported, never handed on in pieces.
template <typename ReadByte>
ReadStatus assemble_line(char* buf, int cap, ReadByte&& read_byte) {
    int len = 0;
    bool any = false, too_long = false, pending_cr = false;
    char ch;
    while (read_byte(ch)) {
        any = true;
        if (ch == '\n') break;
        if (pending_cr) {
            pending_cr = false;
            if (len < cap - 1) buf[len++] = '\r';
            else too_long = true;
        }
        if (ch == '\r') {
            pending_cr = true;
            continue;
        }
        if (ch == 0) ch = ' ';
        if (len < cap - 1) buf[len++] = ch;
        else too_long = true;
    }
    buf[len] = 0;
    if (!any) return ReadStatus::Eof;
    return too_long ? ReadStatus::TooLong : ReadStatus::Ok;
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
