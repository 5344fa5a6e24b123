// Polyglot books read in place: an entry is found by binary search on the
// file's sorted keys, reading 16 bytes per step, so a book of any size costs
// a file handle and nothing more.
#include "engine/book.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/zobrist.h"
#include "engine/book_keys.h"
#include "moves/movegen.h"

namespace {

constexpr int64_t FULL_CHECK_BYTES = int64_t(1) << 20;
constexpr int SAMPLED_ENTRIES = 64;

// 64-bit offsets: books may outgrow what a long holds on Windows.
#if defined(_WIN32)
int seek_to(std::FILE* f, int64_t offset) { return _fseeki64(f, offset, SEEK_SET); }
int64_t file_end(std::FILE* f) { return _fseeki64(f, 0, SEEK_END) == 0 ? _ftelli64(f) : -1; }
// -1: nothing there (or out of reach), 1: a regular file, 0: anything else.
int regular_file(const char* path) {
    struct _stat64 st {};
    return _stat64(path, &st) != 0 ? -1 : (st.st_mode & _S_IFMT) == _S_IFREG;
}
#else
int seek_to(std::FILE* f, int64_t offset) { return fseeko(f, off_t(offset), SEEK_SET); }
int64_t file_end(std::FILE* f) { return fseeko(f, 0, SEEK_END) == 0 ? int64_t(ftello(f)) : -1; }
int regular_file(const char* path) {
    struct stat st {};
    return stat(path, &st) != 0 ? -1 : S_ISREG(st.st_mode);
}
#endif

uint64_t read_big_endian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

BookEntry decode_entry(const unsigned char* p) {
    return {read_big_endian(p, 8), uint16_t(read_big_endian(p + 8, 2)), uint16_t(read_big_endian(p + 10, 2))};
}

// Entry index of the book; false when it cannot be read.
bool read_entry(const Book& book, int64_t index, BookEntry& out) {
    unsigned char bytes[BOOK_ENTRY_BYTES];
    if (seek_to(book.file, index * BOOK_ENTRY_BYTES) != 0) return false;
    if (std::fread(bytes, 1, sizeof bytes, book.file) != sizeof bytes) return false;
    out = decode_entry(bytes);
    return true;
}

// The book's piece kinds: black pawn 0, white pawn 1, black knight 2, ...
// white king 11.
int piece_kind(int type, int color) { return 2 * (type - 1) + (color == WHITE ? 1 : 0); }

// The file of the pawn that just made a double step, when a pawn of the side
// to move stands beside it; -1 otherwise. The engine keeps an en-passant
// square only for a capture that is legal, the book for any pawn beside, so
// the last move is asked when the engine kept none.
int ep_file(const Position& pos) {
    if (pos.ep_square != NO_SQUARE) return file_of(pos.ep_square);
    if (pos.undo_count == 0) return -1;
    const Move last = pos.undo_stack[pos.undo_count - 1].move;
    if (is_special(last) || moving_piece(last) != PAWN) return -1;
    const int from = from_square(last), to = to_square(last);
    if (from - to != 16 && to - from != 16) return -1;
    const Bitboard pawns = pos.pieces[pos.side][PAWN];
    const int file = file_of(to);
    const bool beside = (file > 0 && has_square(pawns, to - 1)) || (file < 7 && has_square(pawns, to + 1));
    return beside ? file : -1;
}

// The book's word for a legal move of pos: castling as the king taking its rook.
uint16_t book_word(const Position& pos, Move m) {
    int from, to, promotion = 0;
    if (is_castling(m)) {
        const int side = (m == WHITE_OO || m == BLACK_OO) ? KING_SIDE : QUEEN_SIDE;
        from = pos.castle_squares[pos.side][KING_START];
        to = pos.castle_squares[pos.side][side];
    } else {
        from = from_square(m);
        to = to_square(m);
        if (promotion_piece(m)) promotion = promotion_piece(m) - 1;
    }
    return uint16_t(to | from << 6 | promotion << 12);
}

// The king's two-square step that some books write for castling.
uint16_t king_step_word(const Position& pos, Move m) {
    const int side = (m == WHITE_OO || m == BLACK_OO) ? KING_SIDE : QUEEN_SIDE;
    return uint16_t(CASTLE_KING_TO[pos.side][side] | pos.castle_squares[pos.side][KING_START] << 6);
}

}  // namespace

uint64_t book_key(const Position& pos) {
    uint64_t key = 0;
    for (int color = WHITE; color <= BLACK; ++color)
        for (int type = PAWN; type <= KING; ++type)
            for (Bitboard b = pos.pieces[color][type]; b; b &= b - 1)
                key ^= BOOK_KEYS[64 * piece_kind(type, color) + lsb_index(b)];
    for (int i = 0; i < 4; ++i)
        if (pos.castling_info & (1 << i)) key ^= BOOK_KEYS[BOOK_CASTLING_KEYS + i];
    const int file = ep_file(pos);
    if (file >= 0) key ^= BOOK_KEYS[BOOK_EP_KEYS + file];
    if (pos.side == WHITE) key ^= BOOK_KEYS[BOOK_TURN_KEY];
    return key;
}

void book_close(Book& book) {
    if (book.file) std::fclose(book.file);
    book.file = nullptr;
    book.entries = 0;
    book.path[0] = 0;
}

BookLoad book_open(Book& book, const char* path) {
    BookLoad r{};
    if (!*path || std::strcmp(path, "<empty>") == 0) {
        book_close(book);
        r.ok = true;
        return r;
    }
    if (std::strlen(path) >= BOOK_PATH_SIZE) {
        std::snprintf(r.message, sizeof r.message, "Error: the book path is too long: %s", path);
        return r;
    }
    // Opening a FIFO would wait for a writer that never comes, and a folder
    // or a device has no entries to read: only a regular file is opened.
    const int regular = regular_file(path);
    if (regular == 0) {
        std::snprintf(r.message, sizeof r.message, "Error: %s is no opening book (not a regular file)", path);
        return r;
    }
    std::FILE* f = regular == 1 ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::snprintf(r.message, sizeof r.message, "Error: cannot open the book %s", path);
        return r;
    }
    // Every read seeks first, so a stream buffer would only be refilled and
    // thrown away: reads go straight to the file.
    std::setvbuf(f, nullptr, _IONBF, 0);
    const int64_t size = file_end(f);
    if (size <= 0 || size % BOOK_ENTRY_BYTES != 0) {
        std::fclose(f);
        std::snprintf(r.message, sizeof r.message, "Error: %s is no opening book (%s)", path,
                      size == 0 ? "it holds no entries" : "its size is not a whole number of entries");
        return r;
    }
    // The keys must be in order, or the binary search would miss entries.
    // A book of up to a megabyte is read whole, a block at a time; a larger
    // one (books of gigabytes exist) in 64 evenly spaced entries, so that
    // "isready" never waits on the disk: each lookup checks the keys it
    // passes on its way too (book_entries).
    unsigned char block[256 * BOOK_ENTRY_BYTES];
    uint64_t previous = 0;
    bool sorted = seek_to(f, 0) == 0, readable = sorted;
    if (size <= FULL_CHECK_BYTES) {
        for (int64_t done = 0; sorted && readable && done < size;) {
            const size_t want = size_t(std::min<int64_t>(sizeof block, size - done));
            readable = std::fread(block, 1, want, f) == want;
            for (size_t i = 0; readable && i < want; i += BOOK_ENTRY_BYTES) {
                const uint64_t key = read_big_endian(block + i, 8);
                sorted &= key >= previous;
                previous = key;
            }
            done += int64_t(want);
        }
    } else {
        const int64_t entries = size / BOOK_ENTRY_BYTES;
        for (int i = 0; i < SAMPLED_ENTRIES && sorted && readable; ++i) {
            const int64_t index = entries * i / (SAMPLED_ENTRIES - 1) - (i == SAMPLED_ENTRIES - 1);
            readable = seek_to(f, index * BOOK_ENTRY_BYTES) == 0 && std::fread(block, 1, 8, f) == 8;
            const uint64_t key = read_big_endian(block, 8);
            sorted &= !readable || key >= previous;
            previous = key;
        }
    }
    if (!readable || !sorted) {
        std::fclose(f);
        if (readable)
            std::snprintf(r.message, sizeof r.message, "Error: %s is no opening book (its keys are not sorted)", path);
        else
            std::snprintf(r.message, sizeof r.message, "Error: cannot read the book %s", path);
        return r;
    }
    book_close(book);
    book.file = f;
    book.entries = size / BOOK_ENTRY_BYTES;
    std::snprintf(book.path, sizeof book.path, "%s", path);
    r.ok = true;
    std::snprintf(r.message, sizeof r.message, "Book %s: %lld entries", path, (long long)book.entries);
    return r;
}

int book_entries(const Book& book, uint64_t key, BookEntry* out, int capacity) {
    if (!book.file) return 0;
    // The first entry whose key is not below key. The keys passed must be
    // in order (each between those passed on its left and on its right): a
    // large book was only sampled when it was opened.
    int64_t low = 0, high = book.entries;
    uint64_t left_key = 0, right_key = ~uint64_t(0);
    BookEntry entry;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (!read_entry(book, mid, entry)) return -1;
        if (entry.key < left_key || entry.key > right_key) return -1;
        if (entry.key < key) {
            low = mid + 1;
            left_key = entry.key;
        } else {
            high = mid;
            right_key = entry.key;
        }
    }
    int n = 0;
    for (int64_t i = low; i < book.entries && n < capacity; ++i) {
        if (!read_entry(book, i, entry)) return -1;
        if (entry.key != key) break;
        out[n++] = entry;
    }
    return n;
}

Move book_move_to_move(Position& pos, uint16_t book_move) {
    MoveEntry storage[MAX_MOVES + 1];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    for (const MoveEntry* e = list.begin; e != list.end; ++e) {
        const Move m = e->move;
        if (book_word(pos, m) == book_move) return m;
        if (is_castling(m) && king_step_word(pos, m) == book_move) return m;
    }
    return MOVE_INVALID;
}

void book_move_text(char* out, uint16_t book_move) {
    const int to = book_move & 63, from = (book_move >> 6) & 63, promotion = (book_move >> 12) & 7;
    out[0] = char('a' + file_of(from));
    out[1] = char('1' + rank_of(from));
    out[2] = char('a' + file_of(to));
    out[3] = char('1' + rank_of(to));
    out[4] = promotion ? "?nbrq????"[promotion] : 0;
    out[5] = 0;
}

BookChoice book_choose(const Book& book, Position& pos, uint64_t& random_state) {
    BookChoice c{};
    BookEntry entries[BOOK_MAX_ENTRIES];
    const int n = book_entries(book, book_key(pos), entries, BOOK_MAX_ENTRIES);
    if (n < 0) {
        c.read_failed = true;
        return c;
    }
    Move moves[BOOK_MAX_ENTRIES];
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        moves[i] = book_move_to_move(pos, entries[i].move);
        if (moves[i] == MOVE_INVALID) {
            if (c.illegal++ == 0) c.illegal_move = entries[i].move;
            continue;
        }
        total += entries[i].weight;
    }
    // An entry of weight 0 is in the book to be known, never to be played.
    if (total == 0) return c;
    uint64_t pick = splitmix64(random_state) % total;
    for (int i = 0; i < n; ++i) {
        if (moves[i] == MOVE_INVALID) continue;
        if (pick < entries[i].weight) {
            c.move = moves[i];
            break;
        }
        pick -= entries[i].weight;
    }
    return c;
}

// A weaker player knows fewer moves of theory: two plies at the lowest
// level, about one more ply for every 80 points, and the whole book from
// 1900 on, where a player knows more theory than a book of this kind holds
// on most lines.
int book_ply_limit(bool limit_strength, int uci_elo) {
    constexpr int LOWEST = 500, WHOLE_BOOK = 1900;
    if (!limit_strength || uci_elo >= WHOLE_BOOK) return BOOK_NO_PLY_LIMIT;
    return 2 + std::max(0, uci_elo - LOWEST) / 80;
}
