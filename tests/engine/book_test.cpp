// The opening book against the format's published key vectors and the books
// of tests/data/book: small.bin made by Debian's polyglot from games.pgn, and
// three damaged copies of it (see the README there).
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "engine/book.h"
#include "engine/book_keys.h"
#include "moves/makemove.h"
#include "moves/move_text.h"

namespace {

const std::string BOOKS = std::string(TAVIK_TEST_DATA) + "/book/";

// The start position with the moves of the text played.
Position after(const std::string& moves) {
    Position pos;
    set_start_position(pos);
    char text[256];
    std::snprintf(text, sizeof text, "%s", moves.c_str());
    for (char* m = std::strtok(text, " "); m; m = std::strtok(nullptr, " ")) {
        const Move move = parse_legal_move(m, pos);
        EXPECT_NE(move, MOVE_INVALID) << m;
        make_move(pos, move);
    }
    return pos;
}

struct OpenBook {
    Book book{};
    BookLoad load;
    explicit OpenBook(const std::string& file) { load = book_open(book, (BOOKS + file).c_str()); }
    ~OpenBook() { book_close(book); }
};

// The en-passant file counts only with a pawn of the side to move beside the
// pawn that stepped: not after 1. e4, but after 2... f5 next to e5.
TEST(BookKey, MatchesThePublishedVectors) {
    const struct {
        const char* moves;
        uint64_t key;
    } rows[] = {{"", 0x463b96181691fc9cull},
                {"e2e4", 0x823c9b50fd114196ull},
                {"e2e4 d7d5", 0x0756b94461c50fb0ull},
                {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
                {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull}};
    for (const auto& row : rows) EXPECT_EQ(book_key(after(row.moves)), row.key) << row.moves;
}

// A double step next to a pinned pawn: the capture is illegal, so the engine
// keeps no en-passant square, but the book's key still takes the file.
TEST(BookKey, EnPassantFileWithoutALegalCapture) {
    Position pos;
    int version = FEN_STANDARD;
    // exf6 would uncover the bishop's check on b8.
    ASSERT_TRUE(parse_fen(pos, "1K2k3/5p2/8/4P3/8/8/7b/8 b - - 0 1", version));
    make_move(pos, parse_legal_move("f7f5", pos));
    ASSERT_EQ(pos.ep_square, NO_SQUARE);
    Position same;
    ASSERT_TRUE(parse_fen(same, "1K2k3/8/8/4Pp2/8/8/7b/8 w - - 0 2", version));
    EXPECT_EQ(book_key(pos), book_key(same) ^ BOOK_KEYS[BOOK_EP_KEYS + 5]);
}

TEST(BookFile, OpensAndFindsEntries) {
    OpenBook b("small.bin");
    ASSERT_TRUE(b.load.ok) << b.load.message;
    EXPECT_EQ(b.book.entries, 34);
    EXPECT_EQ(std::string(b.load.message), "Book " + BOOKS + "small.bin: 34 entries");
    BookEntry entries[BOOK_MAX_ENTRIES];
    ASSERT_EQ(book_entries(b.book, 0x463b96181691fc9cull, entries, BOOK_MAX_ENTRIES), 2);
    char text[8];
    book_move_text(text, entries[0].move);
    EXPECT_STREQ(text, "e2e4");
    EXPECT_EQ(entries[0].weight, 5);
    book_move_text(text, entries[1].move);
    EXPECT_STREQ(text, "d2d4");
    // Keys outside the book: before its first, between two, after its last.
    for (uint64_t key : {0ull, 0x463b96181691fc9dull, ~0ull}) EXPECT_EQ(book_entries(b.book, key, entries, 4), 0);
}

// Refused files leave the book that was open; the empty path closes it.
TEST(BookFile, RefusesWhatIsNoBook) {
    OpenBook b("small.bin");
    const struct {
        std::string file, message;
    } rows[] = {{"missing.bin", "Error: cannot open the book " + BOOKS + "missing.bin"},
                {"odd.bin", "Error: " + BOOKS + "odd.bin is no opening book (its size is not a whole number of entries)"},
                {"unsorted.bin", "Error: " + BOOKS + "unsorted.bin is no opening book (its keys are not sorted)"},
                {"games.pgn", "Error: " + BOOKS + "games.pgn is no opening book (its size is not a whole number of entries)"}};
    for (const auto& row : rows) {
        const BookLoad r = book_open(b.book, (BOOKS + row.file).c_str());
        EXPECT_FALSE(r.ok) << row.file;
        EXPECT_EQ(r.message, row.message);
        EXPECT_EQ(b.book.entries, 34);
        EXPECT_EQ(std::string(b.book.path), BOOKS + "small.bin");
    }
    // What is not a regular file is never opened: a FIFO would block the
    // engine until some writer came.
    const std::string empty = testing::TempDir() + "tavik_empty_book.bin";
    std::fclose(std::fopen(empty.c_str(), "wb"));
    std::vector<std::pair<std::string, std::string>> odd = {
        {BOOKS, "Error: " + BOOKS + " is no opening book (not a regular file)"},
        {empty, "Error: " + empty + " is no opening book (it holds no entries)"}};
#ifndef _WIN32
    const std::string fifo = testing::TempDir() + "tavik_fifo_book.bin";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    odd.push_back({fifo, "Error: " + fifo + " is no opening book (not a regular file)"});
    odd.push_back({"/dev/zero", "Error: /dev/zero is no opening book (not a regular file)"});
#endif
    for (const auto& [path, message] : odd) {
        const BookLoad r = book_open(b.book, path.c_str());
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.message, message);
        EXPECT_EQ(b.book.entries, 34);
    }
#ifndef _WIN32
    unlink(fifo.c_str());
#endif
    std::remove(empty.c_str());
    for (const char* none : {"", "<empty>"}) {
        OpenBook c("small.bin");
        const BookLoad r = book_open(c.book, none);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(c.book.file, nullptr);
    }
}

// Book words to moves: castling written king-takes-rook (and as the king's
// step) becomes the engine's castling, promotions keep their piece, and what
// the position does not allow is no move.
// A book of gigabytes is opened without reading it whole (a sparse 4 GB
// file kept "isready" waiting for seconds): its keys are sampled, and a
// lookup that passes keys out of order reports the book unreadable rather
// than answer from a disorder the sample missed.
TEST(BookFile, ALargeBookIsSampledAndItsLookupsCheckTheirPath) {
    char name[] = "/tmp/tavik-book-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);  // 4 GB of zero keys, sparse
    // Keys out of order in the middle, where the first step of a search looks.
    unsigned char high[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(pwrite(fd, high, 16, (off_t(4) << 30) / 2), 16);
    close(fd);
    Book book{};
    const auto started = std::chrono::steady_clock::now();
    const BookLoad r = book_open(book, name);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_LT(ms.count(), 1000) << "a whole read of 4 GB";
    BookEntry entries[4];
    // The search for a small key meets the huge key first, then the zeros on its left: fine;
    // a search for a key above the huge one finds the zeros beyond it out of order.
    EXPECT_EQ(book_entries(book, 0xffffffffffffffffULL, entries, 4), -1);
    book_close(book);
    std::remove(name);
}

TEST(BookMove, ConvertsOnlyLegalMoves) {
    auto word = [](const char* from, const char* to, int promotion = 0) {
        const int f = (from[0] - 'a') + 8 * (from[1] - '1'), t = (to[0] - 'a') + 8 * (to[1] - '1');
        return uint16_t(t | f << 6 | promotion << 12);
    };
    Position castles;
    int version = FEN_STANDARD;
    ASSERT_TRUE(parse_fen(castles, "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq - 0 1", version));
    EXPECT_EQ(book_move_to_move(castles, word("e1", "h1")), Move(WHITE_OO));
    EXPECT_EQ(book_move_to_move(castles, word("e1", "g1")), Move(WHITE_OO));
    EXPECT_EQ(book_move_to_move(castles, word("e1", "a1")), Move(WHITE_OOO));
    EXPECT_EQ(book_move_to_move(castles, word("e2", "e4")), MOVE_INVALID);
    ASSERT_TRUE(parse_fen(castles, "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R b KQkq - 0 1", version));
    EXPECT_EQ(book_move_to_move(castles, word("e8", "a8")), Move(BLACK_OOO));
    EXPECT_EQ(book_move_to_move(castles, word("e8", "h8")), Move(BLACK_OO));

    Position promotes;
    ASSERT_TRUE(parse_fen(promotes, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", version));
    char text[8];
    const Move knight = book_move_to_move(promotes, word("b7", "b8", 1));
    ASSERT_NE(knight, MOVE_INVALID);
    move_to_text(text, knight, promotes, FEN_STANDARD);
    EXPECT_STREQ(text, "b7b8n");
    EXPECT_EQ(book_move_to_move(promotes, word("b7", "b8")), MOVE_INVALID);  // a pawn on the last rank must promote
    EXPECT_EQ(book_move_to_move(promotes, word("b7", "b8", 5)), MOVE_INVALID);
}

// The choice follows the weights (5 to 1 at the start), repeats for a seed,
// and never picks an illegal entry of a damaged book.
TEST(BookChoice, FollowsTheWeightsAndSkipsIllegalMoves) {
    OpenBook b("small.bin");
    Position pos = after("");
    uint64_t state = 12345;
    std::map<std::string, int> seen;
    for (int i = 0; i < 600; ++i) {
        const BookChoice c = book_choose(b.book, pos, state);
        ASSERT_NE(c.move, 0u);
        EXPECT_EQ(c.illegal, 0);
        char text[8];
        move_to_text(text, c.move, pos, FEN_STANDARD);
        ++seen[text];
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["e2e4"], 440);  // 500 expected
    EXPECT_GT(seen["d2d4"], 60);   // 100 expected
    uint64_t a = 7, c = 7;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(book_choose(b.book, pos, a).move, book_choose(b.book, pos, c).move);

    OpenBook damaged("illegal.bin");
    ASSERT_TRUE(damaged.load.ok);
    for (int i = 0; i < 20; ++i) {
        const BookChoice d = book_choose(damaged.book, pos, state);
        EXPECT_EQ(d.illegal, 1);
        char text[8];
        book_move_text(text, d.illegal_move);
        EXPECT_STREQ(text, "e2e5");
        EXPECT_EQ(d.move, parse_legal_move("d2d4", pos));
    }
    Position only_illegal = after("e2e4 e7e5");
    const BookChoice none = book_choose(damaged.book, only_illegal, state);
    EXPECT_EQ(none.move, 0u);
    EXPECT_EQ(none.illegal, 1);
}

// Full strength knows the whole book; limited levels fewer plies, never fewer
// at a higher level, the whole book again near the top.
TEST(BookPlyLimit, GrowsWithTheLevel) {
    EXPECT_EQ(book_ply_limit(false, 0), BOOK_NO_PLY_LIMIT);
    EXPECT_EQ(book_ply_limit(false, 500), BOOK_NO_PLY_LIMIT);
    EXPECT_LE(book_ply_limit(true, 500), 4);
    EXPECT_GE(book_ply_limit(true, 500), 1);
    EXPECT_EQ(book_ply_limit(true, 2000), BOOK_NO_PLY_LIMIT);
    for (int elo = 500; elo < 2000; elo += 50) EXPECT_LE(book_ply_limit(true, elo), book_ply_limit(true, elo + 50));
}

}  // namespace
