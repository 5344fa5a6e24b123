// Line input from descriptor 0, fed through a pipe put in place of stdin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/platform.h"

namespace {

// Replaces standard input by a pipe holding the given bytes (then closed).
class PipedInput : public testing::Test {
protected:
    void feed(const std::string& bytes) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fds[1]);
        saved_stdin = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    void TearDown() override {
        if (saved_stdin >= 0) {
            dup2(saved_stdin, 0);
            close(saved_stdin);
        }
    }
    int saved_stdin = -1;
};

}  // namespace

TEST_F(PipedInput, ReadLineSplitsLinesAndCleansThem) {
    feed(std::string("uci\r\n\nisready\nab\0cd\nx\ry\nlast", 28));
    char buf[64];
    struct Expect {
        ReadStatus status;
        const char* text;
    } expected[] = {{ReadStatus::Ok, "uci"},   {ReadStatus::Ok, ""},     {ReadStatus::Ok, "isready"},
                    {ReadStatus::Ok, "ab cd"}, {ReadStatus::Ok, "x\ry"}, {ReadStatus::Ok, "last"},
                    {ReadStatus::Eof, ""}};
    for (const Expect& e : expected) {
        EXPECT_EQ(read_line(buf, sizeof buf), e.status);
        EXPECT_STREQ(buf, e.text);
    }
}

TEST_F(PipedInput, LongLineIsConsumedWholeAndReportedOnce) {
    feed("0123456789\nnext\n");
    char buf[6];
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::TooLong);
    EXPECT_STREQ(buf, "01234");
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "next");
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Eof);
}

TEST_F(PipedInput, LineFillingTheBufferExactlyFits) {
    feed("01234\n");
    char buf[6];
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "01234");
}

TEST_F(PipedInput, FirstLineLeavesTheRestOfALongLineUnread) {
    feed("xboardxyz12\nprotover 2\n");
    char first[10];
    EXPECT_TRUE(read_first_line(first, 9));
    EXPECT_STREQ(first, "xboardxyz");
    EXPECT_TRUE(input_pending());
    char buf[64];
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "12");
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "protover 2");
}

TEST_F(PipedInput, FirstLineDropsItsLineEnd) {
    feed("uci\r\nisready\n");
    char first[10];
    EXPECT_TRUE(read_first_line(first, 9));
    EXPECT_STREQ(first, "uci");
    char buf[64];
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Ok);
    EXPECT_STREQ(buf, "isready");
}

TEST_F(PipedInput, FirstLineAtEndOfInput) {
    feed("");
    char first[10];
    EXPECT_FALSE(read_first_line(first, 9));
    EXPECT_STREQ(first, "");
}

TEST_F(PipedInput, PendingSeesUnreadBytesAndTheEnd) {
    feed("go\n");
    EXPECT_TRUE(input_pending());
    char buf[8];
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Ok);
    EXPECT_TRUE(input_pending());  // the end of input is readable without waiting
    EXPECT_EQ(read_line(buf, sizeof buf), ReadStatus::Eof);
}
