// Loading Syzygy tables. The probing library trusts its files, so no file
// reaches it unchecked: each one is looked at alone, the sound ones are
// linked into a private folder, a child process opens that folder and probes
// every table before this process does, and this process then maps each
// table at once from the file it checked.
#include "engine/syzygy_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(TAVIK_SYZYGY)

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tbprobe.h>

#include "board/fen.h"
#include "core/platform.h"
#include "core/zobrist.h"
#include "engine/syzygy_checksums.h"
#include "engine/syzygy_guard.h"
#include "engine/syzygy_header.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

constexpr int PATH_CAPACITY = 4096;
uint64_t opened_key = 0;  // the files the tables were opened from
SyzygyLoad last_load;     // what opening them said

// ---- Looking at the files before the library does.
//
// The library trusts its files: a bad offset in one sends it into endless
// recursion, a failed assertion or a write through a wild pointer. So it is
// never shown a file straight from the user's folders. Each table file is
// checked on its own (a regular file, 16 bytes beyond a multiple of 64 long,
// its kind's magic number, and ending with the checksum published for its
// name), the sound ones are linked into a private folder, and a child
// process opens that folder and probes every table on a sample of positions
// for consistency; a table that kills the child, hangs it or contradicts
// itself is unlinked again. Only then does this process open the folder.

enum TableKind { WDL_TABLE = 0, DTZ_TABLE = 1 };

// Pieces of a table named like "KRPvKB" (kings included), or 0 for any other name.
int pieces_of_name(const char* stem, int length) {
    int i = 0, pieces = 0;
    for (int side = 0; side < 2; ++side) {
        if (i >= length || stem[i] != 'K') return 0;
        ++i;
        ++pieces;
        while (i < length && stem[i] && std::strchr("QRBNP", stem[i])) {
            ++i;
            ++pieces;
        }
        if (side == 0) {
            if (i >= length || stem[i] != 'v') return 0;
            ++i;
        }
    }
    return i == length && pieces >= 3 && pieces <= SYZYGY_MAX_PIECES ? pieces : 0;
}

// Why a file is left out; nullptr when it is sound. The file is opened only
// once it is known to be a regular file, and without blocking even then (a
// FIFO put in its place in between would otherwise wait for a writer). Its
// header is read through a mapping of the opened file, as the library will
// read it; a sound file stays open in fd, so that what the library maps
// later is the file checked here, whatever becomes of its name.
const char* file_fault(const char* file, const char* name, TableKind kind, int& fd, struct stat& opened) {
    static constexpr unsigned char MAGIC[2][4] = {{0x71, 0xe8, 0x23, 0x5d}, {0xd7, 0x66, 0x0c, 0xa5}};
    fd = -1;
    struct stat st {};
    if (stat(file, &st) != 0) return "cannot be read";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if ((st.st_size & 63) != 16 || st.st_size < 80) return "wrong size";
    const int opened_fd = open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened_fd < 0) return "cannot be read";
    const char* fault = nullptr;
    void* map = MAP_FAILED;
    if (fstat(opened_fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size != st.st_size)
        fault = "cannot be read";
    else if ((map = mmap(nullptr, size_t(opened.st_size), PROT_READ, MAP_SHARED, opened_fd, 0)) == MAP_FAILED)
        fault = "cannot be mapped";
    else {
        // A file cut short since its size was read faults on the first
        // page beyond its end: only the bytes a read returns are trusted.
        unsigned char head[4] = {0, 0, 0, 0}, tail[16] = {0};
        const auto* bytes = static_cast<const unsigned char*>(map);
        if (pread(opened_fd, head, 4, 0) != 4 || pread(opened_fd, tail, 16, opened.st_size - 16) != 16)
            fault = "cannot be read";
        else if (std::memcmp(head, MAGIC[kind], 4) != 0)
            fault = "wrong header";
        else if (std::memcmp(tail, syzygy_published_tail(name), 16) != 0)
            fault = "wrong checksum";
        else
            fault = syzygy_header_fault(bytes, uint64_t(opened.st_size), name);
        munmap(map, size_t(opened.st_size));
    }
    if (fault)
        close(opened_fd);
    else
        fd = opened_fd;
    return fault;
}

uint64_t name_key(const char* s, int length) {
    uint64_t h = 1469598103934665603ULL;
    for (int i = 0; i < length; ++i) h = (h ^ uint8_t(s[i])) * 1099511628211ULL;
    return h;
}

// The sound table files of a path, by name; a name in two folders is one
// table (the first folder's sound file).
constexpr int FILE_CAPACITY = 4096;
constexpr int NAME_SIZE = 16;
struct TableSet {
    char name[FILE_CAPACITY][NAME_SIZE];
    int fd[FILE_CAPACITY];  // the checked file, open until the library has mapped it
    uint64_t bytes[FILE_CAPACITY];
    uint64_t folder_key[FILE_CAPACITY];  // of the folder, the file's identity and its age
    int folder_start[FILE_CAPACITY], folder_length[FILE_CAPACITY];  // that folder in the load's path
    int count;
};

bool in_set(const TableSet& set, const char* name) {
    for (int i = 0; i < set.count; ++i)
        if (std::strcmp(set.name[i], name) == 0) return true;
    return false;
}

void report_damaged(SyzygyLoad& r, const char* folder, int folder_length, const char* name, const char* why) {
    ++r.damaged;
    if (r.error_count < SYZYGY_ERROR_LINES)
        std::snprintf(r.errors[r.error_count++], SYZYGY_MESSAGE_SIZE,
                      "Error: damaged Syzygy table %.*s/%s (%s), left out", std::min(folder_length, 200), folder, name,
                      why);
}

// Whether an open file can be named by its descriptor's entry (Linux's
// /proc/self/fd), which a child made by fork shares.
bool descriptor_links() {
    static const int known = [] {
        struct stat st {};
        return stat("/proc/self/fd/0", &st) == 0 || stat("/proc/self/fd", &st) == 0 ? 1 : 0;
    }();
    return known == 1;
}

// Room for one descriptor per table file: the soft limit raised towards
// the hard one (a full set of 7-piece tables is some 3,600 files).
void raise_descriptor_limit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = rlim_t(FILE_CAPACITY + 64);
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted ? wanted : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void close_files(TableSet& set) {
    for (int i = 0; i < set.count; ++i)
        if (set.fd[i] >= 0) close(set.fd[i]);
    for (int i = 0; i < set.count; ++i) set.fd[i] = -1;
}

// Links the sound table files of one folder into links; false when it is no
// folder (or cannot be named absolutely).
bool scan_folder(const char* path, int start, int length, const char* links, TableSet& set, SyzygyLoad& r) {
    char folder[PATH_CAPACITY];
    std::snprintf(folder, sizeof folder, "%.*s", length, path + start);
    char absolute[PATH_MAX];
    if (!realpath(folder, absolute)) return false;
    DIR* dir = opendir(absolute);
    if (!dir) return false;
    const uint64_t folder_key = name_key(absolute, int(std::strlen(absolute)));
    struct stat st {};
    while (const dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        const int name_length = int(std::strlen(name));
        if (name_length < 8 || name_length >= NAME_SIZE || name[name_length - 5] != '.') continue;
        const char* suffix = name + name_length - 5;
        TableKind kind;
        if (std::strcmp(suffix, ".rtbw") == 0)
            kind = WDL_TABLE;
        else if (std::strcmp(suffix, ".rtbz") == 0)
            kind = DTZ_TABLE;
        else
            continue;
        // Only the standard names are tables the library looks for.
        if (!pieces_of_name(name, name_length - 5) || !syzygy_published_tail(name) || in_set(set, name)) continue;
        char file[PATH_MAX + NAME_SIZE + 2], link[PATH_CAPACITY + NAME_SIZE + 2];
        std::snprintf(file, sizeof file, "%s/%s", absolute, name);
        if (set.count == FILE_CAPACITY) continue;
        int fd = -1;
        if (const char* why = file_fault(file, name, kind, fd, st)) {
            report_damaged(r, folder, length, name, why);
            continue;
        }
        // The file as it was checked: a file replaced or rewritten since is another.
        const uint64_t file_key[4] = {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                                      uint64_t(st.st_mtim.tv_sec) * 1000000000ULL + uint64_t(st.st_mtim.tv_nsec)};
        // The link names the open file itself where the system can (its
        // descriptor's entry), so that neither the library nor the child
        // ever opens whatever the user's name leads to by then.
        char target[PATH_MAX + NAME_SIZE + 2];
        if (descriptor_links())
            std::snprintf(target, sizeof target, "/proc/self/fd/%d", fd);
        else
            std::snprintf(target, sizeof target, "%s", file);
        std::snprintf(link, sizeof link, "%s/%s", links, name);
        if (symlink(target, link) != 0) {
            close(fd);
            continue;
        }
        std::snprintf(set.name[set.count], NAME_SIZE, "%s", name);
        set.fd[set.count] = fd;
        set.bytes[set.count] = uint64_t(st.st_size);
        set.folder_start[set.count] = start;
        set.folder_length[set.count] = length;
        set.folder_key[set.count++] =
            folder_key ^ name_key(reinterpret_cast<const char*>(file_key), int(sizeof file_key));
    }
    closedir(dir);
    return true;
}

// The private folder the library opens: links to the files that passed.
// It lives only while a load runs: once the library has mapped every table
// it accepted, nothing is opened through it again, and it goes.
constexpr char FOLDER_PREFIX[] = "tavik-tables-";

void remove_folder(const char* folder) {
    if (!folder[0]) return;
    if (DIR* dir = opendir(folder)) {
        while (const dirent* d = readdir(dir)) {
            if (d->d_name[0] == '.') continue;
            char file[PATH_CAPACITY + 300];
            std::snprintf(file, sizeof file, "%s/%s", folder, d->d_name);
            unlink(file);
        }
        closedir(dir);
    }
    rmdir(folder);
}

const char* temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] ? tmp : "/tmp";
}

// Folders left by engines that no longer run (killed during a load): each
// name carries its engine's process number, and a number no process has is
// a folder nobody will remove.
void sweep_stale_folders(const char* tmp) {
    DIR* dir = opendir(tmp);
    if (!dir) return;
    const size_t prefix = sizeof FOLDER_PREFIX - 1;
    while (const dirent* d = readdir(dir)) {
        if (std::strncmp(d->d_name, FOLDER_PREFIX, prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(d->d_name + prefix, &end, 10);
        if (pid <= 0 || *end != '-' || pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        char folder[PATH_CAPACITY + 300];
        std::snprintf(folder, sizeof folder, "%s/%s", tmp, d->d_name);
        struct stat st {};
        // Only a folder of this user's: another's cannot be removed anyway.
        if (lstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) remove_folder(folder);
    }
    closedir(dir);
}

// A fresh private folder in out; false when none can be made.
bool make_link_folder(char* out, int capacity) {
    const char* tmp = temporary_folder();
    sweep_stale_folders(tmp);
    if (std::snprintf(out, size_t(capacity), "%s/%s%ld-XXXXXX", tmp, FOLDER_PREFIX, long(getpid())) >= capacity)
        return false;
    return mkdtemp(out) != nullptr;
}

// ---- The consistency test, run in a child process.

// A small generator for the sample positions, seeded by the table's name so
// that a table is always tested on the same positions.
struct SampleRandom {
    uint64_t state;
    uint64_t next() { return splitmix64(state); }
};

// The library's win/draw/loss of pos for the side to move (-2..2), its
// half-move clock taken as 0; SYZYGY_FAILED when it has none.
int raw_wdl(const Position& pos) {
    const Bitboards b = bitboards_of(pos);
    const unsigned r =
        tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                     b.white_to_move);
    return r == TB_RESULT_FAILED ? SYZYGY_FAILED : int(r) - 2;
}

// The library's ranking of the root moves of pos by the distance tables, its
// half-move clock taken as 0 (see tb_probe_root).
unsigned raw_root(const Position& pos, unsigned* results) {
    const Bitboards b = bitboards_of(pos);
    return tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                         b.white_to_move, results);
}

int sign(int v) { return (v > 0) - (v < 0); }

// A random legal position of the table's material (either colour may hold
// the first side's pieces), or false after too many tries.
bool sample_position(const char* stem, SampleRandom& rng, Position& pos) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char board[64];
        std::memset(board, 0, sizeof board);
        const bool flip = rng.next() & 1;
        bool placed = true;
        int side = 0;
        for (const char* c = stem; *c && placed; ++c) {
            if (*c == 'v') {
                side = 1;
                continue;
            }
            const bool white = (side == 0) != flip;
            int square;
            int tries = 0;
            do {
                square = int(rng.next() % 64);
            } while ((board[square] || (*c == 'P' && (square < 8 || square >= 56))) && ++tries < 200);
            if (tries >= 200) placed = false;
            board[square] = char(white ? *c : *c - 'A' + 'a');
        }
        if (!placed) continue;
        char fen[FEN_BUFFER_SIZE];
        int n = 0;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                const char piece = board[8 * rank + file];
                if (!piece) {
                    ++empty;
                    continue;
                }
                if (empty) fen[n++] = char('0' + empty);
                empty = 0;
                fen[n++] = piece;
            }
            if (empty) fen[n++] = char('0' + empty);
            if (rank) fen[n++] = '/';
        }
        std::snprintf(fen + n, sizeof fen - size_t(n), " %c - - 0 1", rng.next() & 1 ? 'w' : 'b');
        int version = 0;
        if (parse_fen(pos, fen, version)) return true;
    }
    return false;
}

// The sample of each table: a WDL file is probed in 128 positions and all
// their successors, a DTZ file at 16 roots and all their moves. A 3- or
// 4-piece table costs one to two milliseconds; once the test of a load has
// run for a second,
// each further table gets one probe alone (the one that makes the library
// set the table up, where a damaged header kills it).
constexpr int SAMPLES_PER_TABLE = 128;
constexpr int DTZ_SAMPLES_PER_TABLE = 16;
constexpr int SAMPLE_BUDGET_MS = 1000;

// Does the table hold on the sample? For a WDL file each position's result
// must be the best of its successors' (the 50-move rule left aside: a cursed
// win counts as a win); for a DTZ file the results it gives the root and each
// root move must agree in sign with the WDL probes. Positions the tables do
// not cover are skipped.
bool table_consistent(const char* name, int samples) {
    const int length = int(std::strlen(name));
    char stem[NAME_SIZE];
    std::snprintf(stem, sizeof stem, "%.*s", length - 5, name);
    const bool dtz = std::strcmp(name + length - 5, ".rtbz") == 0;
    SampleRandom rng{name_key(name, length)};
    static Position pos;  // large (its undo stack): not on the stack of a child
    const int wanted = dtz ? std::min(samples, DTZ_SAMPLES_PER_TABLE) : samples;
    for (int tried = 0, probed = 0; probed < wanted && tried < 4 * wanted + 20; ++tried) {
        if (!sample_position(stem, rng, pos)) continue;
        const int wdl = raw_wdl(pos);
        if (wdl == SYZYGY_FAILED) continue;
        ++probed;
        MoveEntry storage[MAX_MOVES];
        MoveList list;
        movelist_init(list, storage, pos);
        generate_moves(list);
        if (dtz) {
            // The library ranks every root move by the distance stored for
            // the position it leads to: each move's result must agree in
            // sign with the WDL table's for that position.
            unsigned results[TB_MAX_MOVES];
            const unsigned r = raw_root(pos, results);
            if (r == TB_RESULT_FAILED || r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE) continue;
            if (sign(int(TB_GET_WDL(r)) - 2) != sign(wdl)) return false;
            for (int j = 0; j < TB_MAX_MOVES && results[j] != TB_RESULT_FAILED; ++j) {
                const MoveEntry* m = list.begin;
                while (m != list.end && !names_move(m->move, TB_GET_FROM(results[j]), TB_GET_TO(results[j]),
                                                    TB_GET_PROMOTES(results[j])))
                    ++m;
                if (m == list.end) return false;  // no such move
                make_move(pos, m->move);
                const int value = count_legal_moves(pos) == 0 ? (pos.in_check ? -2 : 0) : raw_wdl(pos);
                unmake_move(pos);
                if (value != SYZYGY_FAILED && sign(int(TB_GET_WDL(results[j])) - 2) != -sign(value)) return false;
            }
            continue;
        }
        int best = -2;
        bool covered = true;
        for (const MoveEntry* m = list.begin; m != list.end && covered; ++m) {
            make_move(pos, m->move);
            int value;
            if (count_legal_moves(pos) == 0)
                value = pos.in_check ? -2 : 0;
            else
                value = raw_wdl(pos);
            unmake_move(pos);
            if (value == SYZYGY_FAILED)
                covered = false;
            else
                best = std::max(best, -sign(value));
        }
        if (list.begin == list.end) continue;  // mate or stalemate: the tables hold nothing for it
        if (covered && sign(best) != sign(wdl)) return false;
    }
    return true;
}

// The time one table's test may take: the slowest 3- to 5-piece table
// seen takes a few milliseconds, but a large table read cold from a slow
// disk pays a seek per probe, so the limit grows with the file (a second
// per 256 MB, up to a minute).
int child_timeout_ms(uint64_t file_bytes) {
    return int(std::min<uint64_t>(3000 + (file_bytes >> 20) * 4, 60000));
}

// In the child: opens the folder and tests tables first.. of order, writing
// 'R' when the tables are open, then one byte for each ('1' sound, '0' not) and ending after a bad one, so that
// the next child does not open it. The child never returns.
[[noreturn]] void test_in_child(const char* folder, const TableSet& set, const int* order, int first, int out,
                                int32_t started) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    const char ready = 'R';
    if (!tb_init(folder) || write(out, &ready, 1) != 1) _exit(2);
    for (int i = first; i < set.count; ++i) {
        const int32_t elapsed = ms_between(started, now_ms());
        const int samples = elapsed < SAMPLE_BUDGET_MS ? SAMPLES_PER_TABLE : 1;
        const bool sound = table_consistent(set.name[order[i]], samples);
        const char verdict = sound ? '1' : '0';
        if (write(out, &verdict, 1) != 1 || !sound) _exit(1);
    }
    _exit(0);
}

// Where a table comes in the test: after every table its probes can reach.
// A capture leads to fewer pieces, a promotion to fewer pawns, and a
// distance probe reaches the win/draw/loss tables of its material; so the
// order is by pieces, then pawns, then kind.
int test_rank(const char* name) {
    const int length = int(std::strlen(name));
    int pawns = 0;
    for (int i = 0; i < length - 5; ++i) pawns += name[i] == 'P';
    return (length - 6) * 100 + pawns * 10 + (std::strcmp(name + length - 5, ".rtbz") == 0);
}

// Runs the consistency test over the set, each table after those its probes
// reach (test_rank), so that a table that kills the child is the one being
// tested. sound[i] and why[i] tell of entry i. A child that dies or hangs
// condemns the table it was testing, and a new child goes on with the rest.
// False when no child could be started or one died before it had opened
// the tables: the tables are then untested, and not taken.
bool test_tables(const char* folder, const TableSet& set, bool* sound, const char** why) {
    static int order[FILE_CAPACITY];
    for (int i = 0; i < set.count; ++i) order[i] = i;
    std::stable_sort(order, order + set.count,
                     [&](int a, int b) { return test_rank(set.name[a]) < test_rank(set.name[b]); });
    std::fflush(stdout);
    std::fflush(stderr);
    const int32_t started = now_ms();
    for (int next = 0; next < set.count;) {
        int ends[2];
        if (pipe(ends) != 0) return false;
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            test_in_child(folder, set, order, next, ends[1], started);
        }
        close(ends[1]);
        if (child < 0) {
            close(ends[0]);
            return false;
        }
        // The child's bytes: 'R' once the tables are open, then a verdict for
        // each table in turn.
        bool opened = false;
        while (next < set.count) {
            pollfd p{ends[0], POLLIN, 0};
            const int ready = poll(&p, 1, child_timeout_ms(set.bytes[order[next]]));
            if (ready < 0 && errno == EINTR) continue;
            char byte = 0;
            const char* fault = nullptr;
            if (ready <= 0)
                fault = "probing it hangs";
            else if (read(ends[0], &byte, 1) != 1)
                fault = "probing it crashes";
            else if (byte == '0')
                fault = "its values contradict each other";
            if (!opened) {
                if (byte != 'R') break;
                opened = true;
                continue;
            }
            if (!fault) {
                ++next;
                continue;
            }
            // Unlinked at once: the next child must not probe it through
            // the captures of a larger table.
            sound[order[next]] = false;
            why[order[next]] = fault;
            char link[PATH_CAPACITY + NAME_SIZE + 2];
            std::snprintf(link, sizeof link, "%s/%s", folder, set.name[order[next]]);
            unlink(link);
            ++next;
            break;
        }
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        close(ends[0]);
        if (!opened) return false;
    }
    return true;
}

// A key of the files a load found: the same files need no second test.
uint64_t set_key(const TableSet& set) {
    uint64_t h = 1469598103934665603ULL;
    for (int i = 0; i < set.count; ++i) {
        h = (h ^ name_key(set.name[i], int(std::strlen(set.name[i])))) * 1099511628211ULL;
        h = (h ^ set.folder_key[i]) * 1099511628211ULL;
    }
    return h;
}
// The library reports a file it cannot use on standard output and standard
// error, in a form that suits neither protocol; this module says it instead.
// Both streams point to /dev/null while the tables are opened.
bool init_quietly(const char* path) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    const bool ok = tb_init(path);
    std::fflush(stdout);
    std::fflush(stderr);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    if (null >= 0) close(null);
    return ok;
}

bool is_empty_path(const char* path) { return !path[0] || std::strcmp(path, "<empty>") == 0; }

// Whether the process maps the file of this descriptor (its inode appears
// in /proc/self/maps); true where the system cannot tell.
bool is_mapped(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return true;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return true;
    char line[PATH_MAX + 128];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*s %*s %*s %*s %llu", &inode) == 1) found = inode == uint64_t(st.st_ino);
    }
    std::fclose(maps);
    return found;
}

// Makes the library map every table it accepted, now, from the files that
// were checked: it opens a table only when a probe first needs it, and by
// then the user's file may have been replaced, emptied or turned into a
// FIFO. Positions of each table's material are probed until the table is
// mapped (a distance table only where a win needs its distance); one that
// no sample needs stays unmapped and, its link gone, is a missing table if
// a probe ever asks for it. A fault in these probes switches the tables off.
void map_tables(const TableSet& set, const bool* sound) {
    static Position pos;  // large (its undo stack)
    for (int i = 0; i < set.count && !syzygy_tables.faulted; ++i) {
        if (!sound[i]) continue;
        const char* name = set.name[i];
        const int length = int(std::strlen(name));
        char stem[NAME_SIZE];
        std::snprintf(stem, sizeof stem, "%.*s", length - 5, name);
        const bool dtz = std::strcmp(name + length - 5, ".rtbz") == 0;
        SampleRandom rng{name_key(name, length) ^ 0x5bd1e995u};
        for (int attempt = 0; attempt < 64 && !syzygy_tables.faulted; ++attempt) {
            if (!sample_position(stem, rng, pos)) continue;
            unsigned results[TB_MAX_MOVES];
            guarded([&] { return dtz ? raw_root(pos, results) : unsigned(raw_wdl(pos)); });
            if ((attempt & 7) == 0 && is_mapped(set.fd[i])) break;
        }
    }
}


}  // namespace

SyzygyLoad syzygy_load(const char* path) {
    SyzygyLoad r{};
    if (is_empty_path(path)) {
        syzygy_tables.largest = 0;
        r.ok = true;
        std::snprintf(r.message, sizeof r.message, "Syzygy tablebases: none");
        return r;
    }
    const int length = int(std::strlen(path));
    r.largest = syzygy_tables.largest;
    if (length >= PATH_CAPACITY) {
        std::snprintf(r.message, sizeof r.message, "Error: Syzygy path longer than %d characters, tables unchanged",
                      PATH_CAPACITY - 1);
        return r;
    }
    // After a fault inside a probe the heap may be damaged: no table is
    // opened again in this process.
    if (syzygy_tables.faulted) {
        std::snprintf(r.message, sizeof r.message,
                      "Error: the Syzygy tables are off after a fault in a table file; restart the engine to use them");
        return r;
    }
    char links[PATH_CAPACITY];
    if (!make_link_folder(links, sizeof links)) {
        std::snprintf(r.message, sizeof r.message,
                      "Error: no folder for the Syzygy tables can be made in TMPDIR or /tmp, tables unchanged");
        return r;
    }
    raise_descriptor_limit();
    // Large scratch of one load at a time: kept off the stack.
    static TableSet set;
    static bool sound[FILE_CAPACITY];
    static const char* why[FILE_CAPACITY];
    set.count = 0;
    // Every way out closes the checked files and removes the folder.
    auto finish = [&] {
        close_files(set);
        remove_folder(links);
    };
    // Empty entries of the path (a separator at the end, two in a row) are skipped.
    for (int start = 0; start <= length;) {
        int end = start;
        while (end < length && path[end] != SYZYGY_PATH_SEPARATOR) ++end;
        if (end > start && !scan_folder(path, start, end - start, links, set, r)) {
            finish();
            r.not_found = true;
            r.error_count = 0;
            r.damaged = 0;
            std::snprintf(r.message, sizeof r.message, "Error: no such folder: %.*s, tables unchanged",
                          std::min(end - start, 200), path + start);
            return r;
        }
        start = end + 1;
    }
    // The same files as the tables open now (an interface repeats the path
    // at every game): the same answer, without a second test.
    const uint64_t key = set_key(set) ^ uint64_t(r.damaged) * 0x9e3779b97f4a7c15ULL;
    if (syzygy_tables.trusted && key == opened_key) {
        finish();
        syzygy_tables.largest = int(TB_LARGEST);
        return last_load;
    }
    for (int i = 0; i < set.count; ++i) {
        sound[i] = true;
        why[i] = nullptr;
    }
    if (!test_tables(links, set, sound, why)) {
        // Untested tables are not taken: the test is what stands between a
        // damaged file and the heap of this process.
        finish();
        r.error_count = 0;
        r.damaged = 0;
        std::snprintf(r.message, sizeof r.message,
                      "Error: the Syzygy tables cannot be tested (no process can be started now), tables unchanged");
        return r;
    }
    for (int i = 0; i < set.count; ++i) {
        const bool dtz = std::strcmp(set.name[i] + std::strlen(set.name[i]) - 5, ".rtbz") == 0;
        if (sound[i]) {
            ++(dtz ? r.dtz_tables : r.wdl_tables);
            continue;
        }
        report_damaged(r, path + set.folder_start[i], set.folder_length[i], set.name[i], why[i]);
    }
    if (r.wdl_tables == 0) {
        finish();
        std::snprintf(r.message, sizeof r.message, "Error: no Syzygy tables in %.200s%s, tables unchanged", path,
                      r.damaged ? " (only damaged files)" : "");
        return r;
    }
    install_syzygy_guard();
    if (!init_quietly(links) || TB_LARGEST == 0) {
        // The library has let go of the previous tables and found nothing it
        // could use in these.
        finish();
        syzygy_tables.largest = 0;
        syzygy_tables.trusted = false;
        r.largest = 0;
        std::snprintf(r.message, sizeof r.message, "Error: no usable Syzygy tables in %.200s, tables off", path);
        return r;
    }
    syzygy_tables.largest = int(TB_LARGEST);
    map_tables(set, sound);
    finish();
    if (syzygy_tables.faulted) {
        r.largest = 0;
        std::snprintf(r.message, sizeof r.message,
                      "Error: a Syzygy table file faulted as it was opened; the tables are off");
        return r;
    }
    opened_key = key;
    syzygy_tables.trusted = true;
    r.ok = true;
    r.largest = syzygy_tables.largest;
    int n = std::snprintf(r.message, sizeof r.message, "Syzygy tablebases: %d WDL and %d DTZ tables, up to %d pieces",
                          r.wdl_tables, r.dtz_tables, syzygy_tables.largest);
    if (r.damaged && n > 0 && n < int(sizeof r.message))
        std::snprintf(r.message + n, sizeof r.message - n, ", %d damaged file%s left out", r.damaged,
                      r.damaged == 1 ? "" : "s");
    last_load = r;
    return r;
}


#endif
