// Opening books in the Polyglot format: the format's key of a position, a
// book file read in place by binary search on its sorted keys (nothing of it
// is loaded into memory), the choice of a book move by the entries' weights
// with every move checked for legality, and how deep a level plays from it.
#pragma once

#include <cstdio>

#include "moves/move_text.h"

constexpr int BOOK_ENTRY_BYTES = 16;
constexpr int BOOK_PATH_SIZE = 1024;
constexpr int BOOK_MESSAGE_SIZE = BOOK_PATH_SIZE + 160;
// More entries than legal moves for one key is a damaged book: the rest are
// never read.
constexpr int BOOK_MAX_ENTRIES = MAX_MOVES;
// The game ply (0 at the start position) from which the book is no longer
// consulted, when nothing limits it.
constexpr int BOOK_NO_PLY_LIMIT = 1 << 30;

// One entry, decoded from its 16 big-endian bytes: key 8, move 2 (to file
// bits 0-2, to rank 3-5, from file 6-8, from rank 9-11, promotion 12-14 as
// 1 knight .. 4 queen), weight 2, learn 4 (unused).
struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// An open book: the file stays open and is read where a probe needs it.
struct Book {
    std::FILE* file;  // nullptr: no book
    int64_t entries;
    char path[BOOK_PATH_SIZE];
};

struct BookLoad {
    bool ok;  // false: the path was refused and the previous book stays
    char message[BOOK_MESSAGE_SIZE];  // one line for the user, no protocol prefix; empty when there is nothing to say
};

// The format's key of pos: pieces, castling rights, the en-passant file only
// when a pawn of the side to move stands beside the pawn that just made a
// double step (whether or not the capture is legal), and white to move.
uint64_t book_key(const Position& pos);

// Opens path as the book, replacing the one open; "" and "<empty>" leave no
// book. A file that cannot be opened, whose size is not a whole number of
// entries, or whose keys are not sorted is refused and the previous book
// stays. Every key of a book of up to a megabyte is read here, 64 spread
// over a larger one; its lookups check the keys they pass.
BookLoad book_open(Book& book, const char* path);
void book_close(Book& book);

// The entries of key, in file order, at most capacity; -1 when the file
// could not be read or its keys on the way were out of order.
int book_entries(const Book& book, uint64_t key, BookEntry* out, int capacity);

// The legal move of pos that a book move word names, or MOVE_INVALID.
// Castling is written king-takes-rook (e1h1); the king's two-square step
// (e1g1), which some books write, is taken too.
Move book_move_to_move(Position& pos, uint16_t book_move);

// The book move word as coordinates (e2e4, e1h1, a7a8q).
void book_move_text(char* out, uint16_t book_move);

struct BookChoice {
    Move move;          // 0: none (not in the book, or no legal entry of positive weight)
    int illegal;        // entries whose move is not legal in the position
    uint16_t illegal_move;  // the first of them
    bool read_failed;
};

// Chooses among the legal entries of pos at random in proportion to their
// weights, drawing from *random_state.
BookChoice book_choose(const Book& book, Position& pos, uint64_t& random_state);

// How many plies of a game the book is used for at a level: no limit at full
// strength; limited, a few plies at the lowest level, rising to the whole
// book near the top.
int book_ply_limit(bool limit_strength, int uci_elo);
