// Syzygy tablebases through the Fathom probing library: the folders are
// checked and their table files counted before the library sees them, so that
// a bad path leaves the tables in use; every probe runs under a guard that
// turns a fault inside a damaged file into a failed probe.
#include "engine/syzygy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/types.h"

#if defined(TAVIK_SYZYGY)

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tbprobe.h>

namespace {

// The library's tables are process-wide, so the little this module knows
// about them is too: the path and the table count they were opened with, the
// largest table that may be probed (0 switches probing off), and the state of
// the fault guard, which a signal handler can reach only this way.
constexpr int PATH_CAPACITY = 4096;
constexpr char SEPARATOR_TEXT[2] = {SYZYGY_PATH_SEPARATOR, 0};
char opened_path[PATH_CAPACITY];
int opened_tables = -1;  // WDL plus DTZ files when opened; -1 never or no longer trusted
int largest = 0;
sigjmp_buf fault_jump;
volatile sig_atomic_t probing = 0;
struct sigaction previous_segv, previous_bus;
bool guard_installed = false;

// A fault while a probe reads a table leaves the probe; any other fault is
// handed back to whoever handled it before (the returning instruction faults
// again under the old action).
void on_fault(int sig) {
    if (probing) {
        probing = 0;
        siglongjmp(fault_jump, 1);
    }
    sigaction(sig, sig == SIGBUS ? &previous_bus : &previous_segv, nullptr);
}

void install_guard() {
    if (guard_installed) return;
    struct sigaction a {};
    a.sa_handler = on_fault;
    // Not blocked while handled: the jump out does not restore the mask.
    a.sa_flags = SA_NODEFER;
    sigemptyset(&a.sa_mask);
    sigaction(SIGSEGV, &a, &previous_segv);
    sigaction(SIGBUS, &a, &previous_bus);
    guard_installed = true;
}

// After a fault nothing of the library's state is trusted until it opens the
// tables again.
void switch_off_after_fault() {
    largest = 0;
    opened_tables = -1;
}

struct Bitboards {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

Bitboards bitboards_of(const Position& pos) {
    auto both = [&](int t) { return pos.pieces[WHITE][t] | pos.pieces[BLACK][t]; };
    return Bitboards{pos.pieces[WHITE][0], pos.pieces[BLACK][0], both(KING),   both(QUEEN),
                     both(ROOK),           both(BISHOP),        both(KNIGHT), both(PAWN),
                     pos.ep_square == NO_SQUARE ? 0u : unsigned(pos.ep_square), pos.side == WHITE};
}

// ---- Looking at the folders before the library does.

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

// A table file is 16 bytes beyond a multiple of 64 long and starts with its
// kind's magic number; the library maps nothing else.
bool table_file_sound(const char* file, TableKind kind) {
    static constexpr unsigned char MAGIC[2][4] = {{0x71, 0xe8, 0x23, 0x5d}, {0xd7, 0x66, 0x0c, 0xa5}};
    const int fd = open(file, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    unsigned char head[4] = {0, 0, 0, 0};
    const bool sound = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_size & 63) == 16 &&
                       read(fd, head, 4) == 4 && std::memcmp(head, MAGIC[kind], 4) == 0;
    close(fd);
    return sound;
}

// Table names seen so far, by kind: a name in two folders is one table (the
// library takes the first folder's file).
constexpr int NAME_CAPACITY = 4096;
struct TableCount {
    uint64_t seen[2][NAME_CAPACITY];
    int count[2];
    int damaged;
};

uint64_t name_key(const char* s, int length) {
    uint64_t h = 1469598103934665603ULL;
    for (int i = 0; i < length; ++i) h = (h ^ uint8_t(s[i])) * 1099511628211ULL;
    return h;
}

void count_table(TableCount& c, TableKind kind, uint64_t key) {
    for (int i = 0; i < c.count[kind]; ++i)
        if (c.seen[kind][i] == key) return;
    if (c.count[kind] < NAME_CAPACITY) c.seen[kind][c.count[kind]++] = key;
}

// Counts the sound table files of one folder; false when it is no folder.
bool scan_folder(const char* folder, TableCount& c) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    while (const dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        const int length = int(std::strlen(name));
        if (length < 8 || name[length - 5] != '.') continue;
        const char* suffix = name + length - 5;
        TableKind kind;
        if (std::strcmp(suffix, ".rtbw") == 0)
            kind = WDL_TABLE;
        else if (std::strcmp(suffix, ".rtbz") == 0)
            kind = DTZ_TABLE;
        else
            continue;
        if (!pieces_of_name(name, length - 5)) continue;
        char file[PATH_CAPACITY + 300];
        std::snprintf(file, sizeof file, "%s/%s", folder, name);
        if (!table_file_sound(file, kind)) {
            ++c.damaged;
            continue;
        }
        count_table(c, kind, name_key(name, length));
    }
    closedir(dir);
    return true;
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

// Opens path's tables and returns the largest. The library's own clean-up is
// not to be trusted: releasing the tables (tb_free, or opening the empty
// path) leaves it with dangling entries, and each reopening unmaps what it
// never mapped. So the tables are reopened only when the path or its files
// changed, or after a fault, and switching them off merely stops the probes.
int open_tables(const char* path, int tables) {
    if (opened_tables == tables && std::strcmp(path, opened_path) == 0) return int(TB_LARGEST);
    if (!init_quietly(path)) {
        opened_tables = -1;
        return 0;
    }
    std::snprintf(opened_path, sizeof opened_path, "%s", path);
    opened_tables = tables;
    install_guard();
    return int(TB_LARGEST);
}

// ---- Probes under the guard.

// The library's result for a probe, or SYZYGY_FAULT when a damaged file made
// the probe fault. sigsetjmp must stay in this frame while the probe runs.
template <class Probe>
unsigned guarded(Probe probe) {
    if (sigsetjmp(fault_jump, 0)) {
        switch_off_after_fault();
        return SYZYGY_FAULT;
    }
    probing = 1;
    const unsigned r = probe();
    probing = 0;
    return r;
}

// Was a position since the last capture or pawn move on the board before?
bool repeated_since_zeroing(const Position& pos) {
    const int span = pos.halfmove_count < pos.undo_count ? pos.halfmove_count : pos.undo_count;
    uint64_t keys[UNDO_CAPACITY + 1];
    int n = 0;
    keys[n++] = pos.hash_key;
    for (int i = 1; i <= span; ++i) keys[n++] = pos.undo_stack[pos.undo_count - i].hash_key;
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; j += 2)
            if (keys[i] == keys[j]) return true;
    return false;
}

// The library's promotion code (1 queen .. 4 knight) as a piece type.
int promotion_of(unsigned code) {
    static constexpr int PIECE[5] = {NONE, QUEEN, ROOK, BISHOP, KNIGHT};
    return code <= 4 ? PIECE[code] : -1;
}

// Whether the library's squares and promotion code of a move name m (its
// root moves and its root results encode moves differently).
bool names_move(Move m, unsigned from, unsigned to, unsigned promotes) {
    return int(from) == from_square(m) && int(to) == to_square(m) && promotion_of(promotes) == promotion_piece(m);
}

// The root result a rank stands for; bound is the lowest rank of a win.
int wdl_of_rank(int rank, int bound) {
    if (rank >= bound) return WDL_WIN;
    if (rank > 0) return WDL_CURSED_WIN;
    if (rank == 0) return WDL_DRAW;
    if (rank > -bound) return WDL_BLESSED_LOSS;
    return WDL_LOSS;
}

}  // namespace

SyzygyLoad syzygy_load(const char* path) {
    SyzygyLoad r{};
    if (is_empty_path(path)) {
        largest = 0;
        r.ok = true;
        std::snprintf(r.message, sizeof r.message, "Syzygy tablebases: none");
        return r;
    }
    const int length = int(std::strlen(path));
    if (length >= PATH_CAPACITY) {
        r.largest = largest;
        std::snprintf(r.message, sizeof r.message, "Error: Syzygy path longer than %d characters, tables unchanged",
                      PATH_CAPACITY - 1);
        return r;
    }
    static_assert(sizeof(TableCount) < 70000, "the count lives on the stack");
    TableCount count{};
    // The folders again without empty entries: the library reads past the
    // end of a path that ends in a separator or holds two in a row.
    char folders[PATH_CAPACITY];
    int used = 0;
    for (int start = 0; start <= length;) {
        int end = start;
        while (end < length && path[end] != SYZYGY_PATH_SEPARATOR) ++end;
        char folder[PATH_CAPACITY];
        std::snprintf(folder, sizeof folder, "%.*s", end - start, path + start);
        if (folder[0]) {
            if (!scan_folder(folder, count)) {
                r.largest = largest;
                r.not_found = true;
                std::snprintf(r.message, sizeof r.message, "Error: no such folder: %.200s, tables unchanged",
                              folder);
                return r;
            }
            used += std::snprintf(folders + used, sizeof folders - used, "%s%s", used ? SEPARATOR_TEXT : "", folder);
        }
        start = end + 1;
    }
    folders[used] = 0;
    r.wdl_tables = count.count[WDL_TABLE];
    r.dtz_tables = count.count[DTZ_TABLE];
    r.damaged = count.damaged;
    if (r.wdl_tables == 0) {
        r.largest = largest;
        std::snprintf(r.message, sizeof r.message, "Error: no Syzygy tables in %.200s%s, tables unchanged", path,
                      r.damaged ? " (only damaged files)" : "");
        return r;
    }
    const int previous_largest = largest;
    char previous[PATH_CAPACITY];
    std::snprintf(previous, sizeof previous, "%s", opened_path);
    const int previous_tables = opened_tables;
    largest = open_tables(folders, r.wdl_tables + r.dtz_tables);
    if (largest == 0) {
        // The library found nothing it could use: back to the previous tables.
        largest = previous_largest && previous_tables >= 0 ? open_tables(previous, previous_tables) : 0;
        r.largest = largest;
        std::snprintf(r.message, sizeof r.message, "Error: no usable Syzygy tables in %.200s, tables unchanged", path);
        return r;
    }
    r.ok = true;
    r.largest = largest;
    int n = std::snprintf(r.message, sizeof r.message, "Syzygy tablebases: %d WDL and %d DTZ tables, up to %d pieces",
                          r.wdl_tables, r.dtz_tables, largest);
    if (r.damaged && n > 0 && n < int(sizeof r.message))
        std::snprintf(r.message + n, sizeof r.message - n, ", %d damaged file%s left out", r.damaged,
                      r.damaged == 1 ? "" : "s");
    return r;
}

int syzygy_largest() { return largest; }

int syzygy_probe_wdl(const Position& pos) {
    if (!largest || pos.castling_info || pos.halfmove_count) return SYZYGY_FAILED;
    const Bitboards b = bitboards_of(pos);
    const unsigned r = guarded([&] {
        return tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                            b.white_to_move);
    });
    if (r == SYZYGY_FAULT) return SYZYGY_FAULT;
    if (r == TB_RESULT_FAILED) return SYZYGY_FAILED;
    return int(r) - 2;
}

int syzygy_filter_root(Position& pos, bool rule50, MoveList& list, SyzygyRoot& out) {
    if (!largest || pos.castling_info) return SYZYGY_FAILED;
    const Bitboards b = bitboards_of(pos);
    const unsigned rule50_count = unsigned(pos.halfmove_count > 100 ? 100 : pos.halfmove_count);
    const bool repeated = repeated_since_zeroing(pos);
    TbRootMoves ranked;
    bool dtz = true;
    unsigned ok = guarded([&] {
        return unsigned(tb_probe_root_dtz(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                          rule50_count, 0, b.ep, b.white_to_move, repeated, rule50, &ranked));
    });
    if (ok == 0) {
        dtz = false;
        ok = guarded([&] {
            return unsigned(tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                              b.pawns, rule50_count, 0, b.ep, b.white_to_move, rule50, &ranked));
        });
    }
    if (ok == SYZYGY_FAULT) return SYZYGY_FAULT;
    if (ok == 0) return SYZYGY_FAILED;

    // Each move's rank; a move the library did not rank fails the whole probe.
    int ranks[MAX_MOVES];
    const int count = int(list.end - list.begin);
    int best = -2147483647;
    for (int i = 0; i < count; ++i) {
        const Move m = list.begin[i].move;
        const TbRootMove* found = nullptr;
        for (unsigned j = 0; j < ranked.size && !found; ++j) {
            const TbMove t = ranked.moves[j].move;
            if (names_move(m, TB_MOVE_FROM(t), TB_MOVE_TO(t), TB_MOVE_PROMOTES(t))) found = &ranked.moves[j];
        }
        if (!found) return SYZYGY_FAILED;
        ranks[i] = found->tbRank;
        if (ranks[i] > best) best = ranks[i];
    }
    if (count == 0) return SYZYGY_FAILED;

    // Ranks: 1000 for a win within the 50-move rule, 900 and up for any
    // further win the rule does not count, and the mirror images for losses.
    const int bound = rule50 ? 900 : 1;
    out.wdl = wdl_of_rank(best, bound);
    out.dtz = dtz;

    // Wins all rank alike while the rule leaves room. Among them only the
    // moves nearest to the next zeroing move stay: the evaluation knows
    // little of these endings and would wander until the rule's count left
    // the nearest move alone, and a distance that shrinks every move cannot
    // repeat a position.
    if (dtz && out.wdl == WDL_WIN) {
        unsigned results[TB_MAX_MOVES];
        const unsigned r = guarded([&] {
            return tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                 rule50_count, 0, b.ep, b.white_to_move, results);
        });
        if (r == SYZYGY_FAULT) return SYZYGY_FAULT;
        int distance[MAX_MOVES];
        int nearest = 2147483647;
        bool complete = r != TB_RESULT_FAILED;
        for (int i = 0; i < count && complete; ++i) {
            if (ranks[i] != best) continue;
            const Move m = list.begin[i].move;
            distance[i] = -1;
            for (int j = 0; j < TB_MAX_MOVES && results[j] != TB_RESULT_FAILED; ++j) {
                if (names_move(m, TB_GET_FROM(results[j]), TB_GET_TO(results[j]), TB_GET_PROMOTES(results[j]))) {
                    distance[i] = int(TB_GET_DTZ(results[j]));
                    break;
                }
            }
            complete = distance[i] >= 0;
            if (complete) nearest = std::min(nearest, distance[i]);
        }
        if (complete)
            for (int i = 0; i < count; ++i)
                if (ranks[i] == best && distance[i] != nearest) --ranks[i];
    }

    MoveEntry* kept = list.begin;
    for (int i = 0; i < count; ++i)
        if (ranks[i] == best) *kept++ = list.begin[i];
    list.end = kept;
    list.count = int(kept - list.begin);

    // A decisive result is a table win one ply away. A cursed win scores
    // 1 to 49 centipawns, more as the rank nears a real win (the win needs
    // fewer moves beyond the rule's count), a blessed loss the mirror image.
    out.score = out.wdl == WDL_WIN         ? TB_WIN_SCORE - 1
                : out.wdl == WDL_LOSS      ? 1 - TB_WIN_SCORE
                : out.wdl == WDL_CURSED_WIN ? std::max(3, best - 800) / 2
                : out.wdl == WDL_BLESSED_LOSS ? std::min(-3, best + 800) / 2
                                              : 0;
    return 0;
}

#else  // no probing library: no tables, every probe fails

SyzygyLoad syzygy_load(const char* path) {
    SyzygyLoad r{};
    r.ok = !path[0] || std::strcmp(path, "<empty>") == 0;
    r.not_found = !r.ok;
    std::snprintf(r.message, sizeof r.message, "%s",
                  r.ok ? "Syzygy tablebases: none" : "Error: this build has no Syzygy tablebase support");
    return r;
}

int syzygy_largest() { return 0; }

int syzygy_probe_wdl(const Position&) { return SYZYGY_FAILED; }

int syzygy_filter_root(Position&, bool, MoveList&, SyzygyRoot&) { return SYZYGY_FAILED; }

#endif
