// The engine record's start and idle states.
#include "board/fen.h"
#include "engine/engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform.h"
#include "engine/tables.h"

// Zeroing the whole record comes first, so table pointers start null and output callbacks empty.
// Use it on a record that owns no tables yet, since their pointers would be lost.
void engine_init(Engine& e, int protocol) {
    std::memset(&e, 0, sizeof e);
    e.protocol = protocol;
    e.tt_size_mb = DEFAULT_HASH_MB;
    e.eval_cache_mb = DEFAULT_EVAL_CACHE_MB;
    e.pawn_cache_mb = DEFAULT_PAWN_CACHE_MB;
    e.fen_version = e.option_fen_version = FEN_STANDARD;
    e.multipv = 1;
    e.info_depth = 1;
    e.syzygy_probe_depth = 1;
    e.syzygy_probe_limit = SYZYGY_MAX_PIECES;
    e.syzygy_rule50 = true;
    // Reads the probe depth and limit, so both must be set before this call.
    update_syzygy_limits(e);
    e.move_overhead = DEFAULT_MOVE_OVERHEAD_MS;
    e.nnue_enabled = true;
    e.limit_strength = false;
    e.uci_elo = LEVEL_ELO_MAX;
    e.debug = false;
    e.xboard_game = nullptr;
    e.random_state = engine_seed(e);
    // Looks at e.protocol to decide whether the clocks are cleared too.
    reset_search_state(e);
    set_start_position(e.position);
}

uint64_t engine_seed(const Engine& e) {
    // A variable that is set but holds no number still counts: strtoull gives 0, and the seed is
    // 0.
    if (const char* text = std::getenv("TAVIK_SEED")) return std::strtoull(text, nullptr, 10);
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           uint64_t(reinterpret_cast<uintptr_t>(&e)) << 16;
}

// Back to the idle state between searches: frames, move store and counters
// zeroed, the clocks too under UCI (the xboard loop keeps its own).
void reset_search_state(Engine& e) {
    SearchLimits& l = e.limits;
    if (e.protocol == PROTOCOL_UCI) {
        l.infinite = 0;
        l.wtime = l.btime = l.winc = l.binc = l.movestogo = 0;
        l.start_time = l.elapsed = l.budget = l.reserve = 0;
        l.time_given[WHITE] = l.time_given[BLACK] = 0;
    }
    l.mate = l.depth = l.nodes = l.movetime = 0;
    l.searchmoves_given = l.single_move = 0;
    e.iteration_depth = 0;
    e.root_material[WHITE] = e.root_material[BLACK] = 0;
    std::memset(static_cast<void*>(e.move_store), 0, sizeof(e.move_store));
    std::memset(static_cast<void*>(e.ply_frames), 0, sizeof(e.ply_frames));
    e.stats = SearchStats{};
    e.pondering = false;
    e.stop_search = true;
}

// Held lines lie back to back in deferred_text, each with its terminator, and deferred_used counts
// those bytes: "stop" takes 5. A line that does not fit whole is dropped with a message, and those
// already held stay.
void defer_line(Engine& e, const char* line) {
    const int length = int(std::strlen(line)) + 1;
    if (length > DEFERRED_BYTES - e.deferred_used) {
        const char* prefix = e.output.prefix ? e.output.prefix : "#";
        std::printf("%s Error: too many commands during the search, ignored: %s\n", prefix, line);
        return;
    }
    std::memcpy(e.deferred_text + e.deferred_used, line, size_t(length));
    e.deferred_used += length;
}

void defer_command(Engine& e, const char* word, const char* rest) {
    char line[INPUT_LINE_SIZE];
    // A command too long for the buffer is cut to INPUT_LINE_SIZE - 1 characters.
    std::snprintf(line, sizeof line, "%s%s%s", word, *rest ? " " : "", rest);
    defer_line(e, line);
}

// Lines come out in the order they were held. With "stop" and "quit" held, deferred_used is 10;
// taking "stop" leaves 5, and "quit" moves to the front.
bool take_deferred_line(Engine& e) {
    if (e.deferred_used == 0) return false;
    const int length = int(std::strlen(e.deferred_text)) + 1;
    std::memcpy(e.input_line, e.deferred_text, size_t(length));
    e.deferred_used -= length;
    // The two ranges can overlap, hence memmove.
    std::memmove(e.deferred_text, e.deferred_text + length, size_t(e.deferred_used));
    return true;
}

SyzygyLoad set_syzygy_path(Engine& e, const char* path) {
    const SyzygyLoad r = syzygy_load(path);
    e.tb_fault = false;
    // Must follow the load, because the limits depend on the largest table now present.
    update_syzygy_limits(e);
    return r;
}

void update_syzygy_limits(Engine& e) {
    const int largest = syzygy_largest();
    // The smaller of the two wins: 5-piece tables under a limit of 7 give 5, under a limit of 4
    // give 4. A 0 on either side turns probing off through the depth below.
    e.tb_pieces = largest < e.syzygy_probe_limit ? largest : e.syzygy_probe_limit;
    e.tb_probe_depth = e.tb_pieces > 0 ? e.syzygy_probe_depth : TB_PROBE_NEVER;
}
