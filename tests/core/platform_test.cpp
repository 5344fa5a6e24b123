// Line input from descriptor 0, fed through a pipe put in place of stdin;
// the memory of the hash tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/platform.h"

namespace {

// Replaces standard input by a pipe holding the given bytes (then closed).
class PipedInput : public testing::Test {
protected:
    // May be called again: the original standard input is kept once.
    void feed(const std::string& bytes) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fds[1]);
        if (saved_stdin < 0) saved_stdin = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    // Standard input becomes a pipe left open: the returned descriptor
    // writes to it.
    int open_pipe() {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        if (saved_stdin < 0) saved_stdin = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        return fds[1];
    }
    void TearDown() override {
        if (saved_stdin >= 0) {
            dup2(saved_stdin, 0);
            close(saved_stdin);
        }
    }
    int saved_stdin = -1;
    LineReader reader{};
};

}  // namespace

struct Read {
    ReadStatus status;
    const char* text;
};

// Lines are split and cleaned (a carriage return dropped before the line end
// only, NUL bytes made spaces); a line longer than the buffer is consumed
// whole and reported once; one that fills the buffer exactly fits.
TEST_F(PipedInput, ReadLineCases) {
    const struct Case {
        std::string input;
        int capacity;
        std::vector<Read> reads;
    } cases[] = {
        {std::string("uci\r\n\nisready\nab\0cd\nx\ry\nlast", 28), 64,
         {{ReadStatus::Ok, "uci"},
          {ReadStatus::Ok, ""},
          {ReadStatus::Ok, "isready"},
          {ReadStatus::Ok, "ab cd"},
          {ReadStatus::Ok, "x\ry"},
          {ReadStatus::Ok, "last"},
          {ReadStatus::Eof, ""}}},
        {"0123456789\nnext\n", 6, {{ReadStatus::TooLong, "01234"}, {ReadStatus::Ok, "next"}, {ReadStatus::Eof, ""}}},
        {"01234\n", 6, {{ReadStatus::Ok, "01234"}, {ReadStatus::Eof, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        feed(c.input);
        char buf[64];
        for (const Read& r : c.reads) {
            EXPECT_EQ(read_line(reader, buf, c.capacity), r.status);
            EXPECT_STREQ(buf, r.text);
        }
    }
}

// The first line is read to at most nine characters, the rest of a longer
// one left for the next read; its line end is dropped; at the end of input
// there is none.
TEST_F(PipedInput, FirstLineThenTheRest) {
    const struct Case {
        const char* input;
        bool read;
        const char* first;
        std::vector<const char*> rest;
    } cases[] = {
        {"xboardxyz12\nprotover 2\n", true, "xboardxyz", {"12", "protover 2"}},
        {"uci\r\nisready\n", true, "uci", {"isready"}},
        {"", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        feed(c.input);
        char first[10];
        EXPECT_EQ(read_first_line(first, 9), c.read);
        EXPECT_STREQ(first, c.first);
        EXPECT_TRUE(input_pending());  // the rest, or the end of input, is readable without waiting
        char buf[64];
        for (const char* line : c.rest) {
            EXPECT_EQ(read_line(reader, buf, sizeof buf), ReadStatus::Ok);
            EXPECT_STREQ(buf, line);
        }
        EXPECT_EQ(read_line(reader, buf, sizeof buf), ReadStatus::Eof);
    }
}

TEST_F(PipedInput, PendingSeesUnreadBytesAndTheEnd) {
    feed("go\n");
    EXPECT_TRUE(input_pending());
    char buf[8];
    EXPECT_EQ(read_line(reader, buf, sizeof buf), ReadStatus::Ok);
    EXPECT_TRUE(input_pending());  // the end of input is readable without waiting
    EXPECT_EQ(read_line(reader, buf, sizeof buf), ReadStatus::Eof);
}

// A poll takes the bytes that have come and keeps half a line for later, so
// that it never waits for a line end; the rest completes it, polled or read.
TEST_F(PipedInput, PollKeepsHalfALineWithoutWaiting) {
    const int writer = open_pipe();
    ASSERT_GE(writer, 0);
    char buf[32] = "untouched";
    EXPECT_EQ(poll_line(reader, buf, sizeof buf), ReadStatus::Partial);
    ASSERT_EQ(write(writer, "isre", 4), 4);
    EXPECT_EQ(poll_line(reader, buf, sizeof buf), ReadStatus::Partial);
    EXPECT_STREQ(buf, "untouched");
    ASSERT_EQ(write(writer, "ady\r\nstop\ngo", 12), 12);
    EXPECT_EQ(poll_line(reader, buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "isready");
    EXPECT_EQ(poll_line(reader, buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "stop");
    EXPECT_EQ(poll_line(reader, buf, sizeof buf), ReadStatus::Partial);
    ASSERT_EQ(write(writer, " infinite", 9), 9);
    close(writer);
    EXPECT_EQ(read_line(reader, buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "go infinite");
    EXPECT_EQ(poll_line(reader, buf, sizeof buf), ReadStatus::Eof);
}

// A fresh table reads as zeros whether or not its pages are backed yet, and
// backing them later keeps what was written (a search may have run first).
TEST(TableMemory, FreshTablesAreZeroAndPrefaultingKeepsTheirContents) {
    const size_t bytes = size_t(6) << 20;
    auto* table = static_cast<unsigned char*>(allocate_table(bytes));
    ASSERT_NE(table, nullptr);
    const size_t probes[] = {0, 1, 4095, 4096, 1 << 20, (size_t(2) << 20) + 7, bytes - 1};
    for (size_t i : probes) EXPECT_EQ(table[i], 0) << i;
    for (size_t i : probes) table[i] = static_cast<unsigned char>(i * 37 + 1);
    EXPECT_TRUE(prefault_table(table, bytes));
    for (size_t i : probes) EXPECT_EQ(table[i], static_cast<unsigned char>(i * 37 + 1)) << i;
    EXPECT_EQ(table[8192], 0);
    EXPECT_EQ(table[(size_t(4) << 20) + 5], 0);
    release_table(table, bytes);
}
