// Command-line tokens: words split at runs of blanks (spaces and tabs), numbers read as a
// string-to-integer conversion reads them (sign, leading digits, else 0),
// saturated to the 32-bit range so that absurd values stay harmless.
#pragma once

#include <cstdint>
#include <cstring>

struct Tokenizer {
    char* cursor;
};

inline Tokenizer tokenize(char* line) { return Tokenizer{line}; }

// Interfaces and hand-written scripts separate words by tabs as well.
inline bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// The next word (zero-terminated in place), or nullptr at the end of the line.
inline char* next_token(Tokenizer& t) {
    char* p = t.cursor;
    while (is_blank(*p)) ++p;
    if (!*p) {
        t.cursor = p;
        return nullptr;
    }
    char* word = p;
    while (*p && !is_blank(*p)) ++p;
    if (*p) *p++ = 0;
    t.cursor = p;
    return word;
}

// All that is left of the line, without its leading and trailing blanks
// (zero-terminated in place): a value that may hold blanks, like a folder.
inline char* rest_of_line(Tokenizer& t) {
    char* p = t.cursor;
    while (is_blank(*p)) ++p;
    char* end = p + std::strlen(p);
    while (end > p && is_blank(end[-1])) --end;
    *end = 0;
    t.cursor = end;
    return p;
}

// Whether the next word is word, without taking it.
inline bool next_token_is(const Tokenizer& t, const char* word) {
    const char* p = t.cursor;
    while (is_blank(*p)) ++p;
    const size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 && (p[n] == 0 || is_blank(p[n]));
}

// Leading optional sign and digits; 0 when there are none; clamped to int32.
inline int32_t parse_int(const char* s) {
    if (!s) return 0;
    while (is_blank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        if (v < (int64_t(1) << 32)) v = v * 10 + (*s - '0');
        ++s;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}
