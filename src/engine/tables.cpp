// The memory of the three hash tables. Fresh storage always comes zeroed
// from the platform layer; clearing keeps the pages backed, so the next
// search does not pay for first touches.
#include "engine/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform.h"

namespace {

// Every entry of a table back to the empty one (all zero bits), and its
// filled count to 0.
template <typename Entry>
void clear_storage(Entry* entries, uint32_t count, uint32_t& filled) {
    if (!entries) return;
    std::memset(static_cast<void*>(entries), 0, size_t(count) * sizeof(Entry));
    filled = 0;
}

// Releases a table's storage; the table is absent afterwards.
template <typename Entry>
void free_storage(Entry*& entries, uint32_t count) {
    release_table(entries, size_t(count) * sizeof(Entry));
    entries = nullptr;
}

// Bytes held by a table of count entries (0 when absent).
template <typename Entry>
uint64_t bytes_of(const Entry* entries, uint32_t count) {
    return entries ? uint64_t(count) * sizeof(Entry) : 0;
}

// The memory the three tables hold, less the one being resized.
uint64_t other_tables_bytes(const Engine& e, const void* resized) {
    uint64_t bytes = 0;
    if (resized != e.tt_entries) bytes += bytes_of(e.tt_entries, e.tt_buckets);
    if (resized != e.eval_cache_entries) bytes += bytes_of(e.eval_cache_entries, e.eval_cache_count);
    if (resized != e.pawn_cache_entries) bytes += bytes_of(e.pawn_cache_entries, e.pawn_cache_count);
    return bytes;
}

// Replaces a table by zeroed storage of the entries asked (a power of two),
// as far as the engine's memory limit leaves room beside the other two
// tables. The old table is released first, so a resize never holds both;
// when the new size cannot be had, the largest power of two below it that
// can is taken. A table of the size it already has is only emptied. Answers
// whether the size asked for was had; size_mb records the megabytes asked,
// or on a shortfall the megabytes held.
template <typename Entry>
bool resize_entries(Engine& e, Entry*& entries, uint32_t& count, uint32_t& mask, uint32_t& filled,
                    uint32_t& size_mb, uint32_t wanted, uint32_t megabytes) {
    uint32_t target = wanted;
    if (const uint32_t limit_mb = table_memory_limit(e)) {
        const uint64_t limit = uint64_t(limit_mb) << 20, others = other_tables_bytes(e, entries);
        while (target > 1 && others + uint64_t(target) * sizeof(Entry) > limit) target /= 2;
    }
    if (entries && count == target) {
        clear_storage(entries, count, filled);
    } else {
        free_storage(entries, count);
        uint32_t got = target;
        entries = static_cast<Entry*>(allocate_table_halving(got, 1, sizeof(Entry)));
        count = entries ? got : 1;
        mask = count - 1;
        e.tables_cold = true;
    }
    filled = 0;
    const bool exact = entries && count == wanted;
    const uint64_t held = bytes_of(entries, count) >> 20;
    size_mb = exact ? megabytes : held ? uint32_t(held) : 1;
    return exact;
}

// The same for a size in megabytes (held to 1..8192), its entry count
// rounded up to a power of two.
template <typename Entry>
bool resize_storage(Engine& e, Entry*& entries, uint32_t& count, uint32_t& mask, uint32_t& filled,
                    uint32_t& size_mb, uint32_t megabytes) {
    megabytes = clamp_table_mb(megabytes);
    return resize_entries(e, entries, count, mask, filled, size_mb, entries_for(megabytes, sizeof(Entry)),
                          megabytes);
}

// Bytes of the three tables as they stand.
uint64_t tables_bytes(const Engine& e) { return other_tables_bytes(e, nullptr); }

// The transposition table at half its entries (the caches are small beside
// it); false when it is already down to one megabyte.
bool halve_tt(Engine& e) {
    if (uint64_t(e.tt_buckets) * sizeof(TTBucket) <= (uint64_t(1) << 20)) return false;
    const uint32_t buckets = e.tt_buckets / 2;
    resize_entries(e, e.tt_entries, e.tt_buckets, e.tt_mask, e.tt_filled, e.tt_size_mb, buckets,
                   uint32_t((uint64_t(buckets) * sizeof(TTBucket)) >> 20));
    return true;
}

// What the tables may count on of memory the system has available: all of
// it but an eighth, and never the last 64 MB of a machine. In a control
// group the room is the group's own, set aside for this engine: only the
// eighth is kept.
uint64_t usable_share(uint64_t available_bytes, bool grouped = false) {
    const uint64_t margin = std::max<uint64_t>(available_bytes / 8, grouped ? 0 : uint64_t(64) << 20);
    return available_bytes > margin ? available_bytes - margin : 0;
}

}  // namespace

uint32_t clamp_table_mb(int64_t megabytes) {
    return uint32_t(megabytes < MIN_TABLE_MB ? MIN_TABLE_MB : megabytes > MAX_TABLE_MB ? MAX_TABLE_MB : megabytes);
}

uint32_t memory_limit_for(uint64_t physical_bytes, uint64_t available_bytes, bool grouped) {
    uint64_t limit_mb = UINT32_MAX;
    if (physical_bytes) {
        // A machine keeps a quarter, and at least 512 MB, for the system and
        // the interface; a group's limit is the engine's own, of which a
        // quarter goes to the rest of the group.
        const uint64_t physical_mb = physical_bytes >> 20;
        const uint64_t margin = grouped ? physical_mb / 4 : std::max<uint64_t>(physical_mb / 4, MEMORY_MARGIN_MIN_MB);
        limit_mb = physical_mb > margin + 3 ? physical_mb - margin : 3;
    }
    if (available_bytes)
        limit_mb = std::min(limit_mb, std::max<uint64_t>(usable_share(available_bytes, grouped) >> 20, 3));
    return physical_bytes || available_bytes ? uint32_t(limit_mb) : 0;
}

uint32_t table_memory_limit(const Engine& e) {
    const uint64_t available = available_memory();
    // The tables already backed are given back before new ones are taken.
    const uint64_t held = e.tables_cold ? 0 : tables_bytes(e);
    const uint32_t machine =
        memory_limit_for(physical_memory(), available ? available + held : 0, memory_is_group_limit());
    if (!machine || !e.memory_limit_mb) return std::max(machine, e.memory_limit_mb);
    return std::min(machine, e.memory_limit_mb);
}

uint32_t entries_for(uint32_t megabytes, uint32_t entry_size) {
    if (entry_size == 0) return 1;
    const uint64_t q = uint64_t(megabytes) * 1048576u / entry_size;
    if (q <= 1) return 1;
    uint64_t n = 1;
    while (n < q && n < (uint64_t(1) << 31)) n <<= 1;
    return uint32_t(n);
}

uint32_t entries_within(uint64_t bytes, uint32_t entry_size) {
    const uint64_t q = entry_size ? bytes / entry_size : 0;
    uint64_t n = 1;
    while (n * 2 <= q && n < (uint64_t(1) << 31)) n <<= 1;
    return uint32_t(n);
}

bool resize_tt(Engine& e, uint32_t megabytes) {
    return resize_storage(e, e.tt_entries, e.tt_buckets, e.tt_mask, e.tt_filled, e.tt_size_mb, megabytes);
}

void clear_tt(Engine& e) { clear_storage(e.tt_entries, e.tt_buckets, e.tt_filled); }
void free_tt(Engine& e) { free_storage(e.tt_entries, e.tt_buckets); }

bool resize_eval_cache(Engine& e, uint32_t megabytes) {
    return resize_storage(e, e.eval_cache_entries, e.eval_cache_count, e.eval_cache_mask, e.eval_cache_filled,
                          e.eval_cache_mb, megabytes);
}
void clear_eval_cache(Engine& e) { clear_storage(e.eval_cache_entries, e.eval_cache_count, e.eval_cache_filled); }
void free_eval_cache(Engine& e) { free_storage(e.eval_cache_entries, e.eval_cache_count); }

bool resize_pawn_cache(Engine& e, uint32_t megabytes) {
    return resize_storage(e, e.pawn_cache_entries, e.pawn_cache_count, e.pawn_cache_mask, e.pawn_cache_filled,
                          e.pawn_cache_mb, megabytes);
}
void clear_pawn_cache(Engine& e) { clear_storage(e.pawn_cache_entries, e.pawn_cache_count, e.pawn_cache_filled); }
void free_pawn_cache(Engine& e) { free_storage(e.pawn_cache_entries, e.pawn_cache_count); }

void clear_tables(Engine& e) {
    clear_tt(e);
    clear_eval_cache(e);
    clear_pawn_cache(e);
}

bool fit_tables(Engine& e, uint32_t total_mb) {
    const uint64_t total = uint64_t(std::max<uint32_t>(total_mb, 1)) << 20;
    const uint32_t pawns = entries_within(std::min<uint64_t>(uint64_t(DEFAULT_PAWN_CACHE_MB) << 20, total / 8),
                                          sizeof(PawnInfo));
    const uint32_t evals = entries_within(std::min<uint64_t>(uint64_t(DEFAULT_EVAL_CACHE_MB) << 20, total / 4),
                                          sizeof(EvalCacheEntry));
    const uint32_t buckets =
        entries_within(total - uint64_t(pawns) * sizeof(PawnInfo) - uint64_t(evals) * sizeof(EvalCacheEntry),
                       sizeof(TTBucket));
    auto mb = [](uint64_t bytes) { return uint32_t(std::max<uint64_t>(bytes >> 20, 1)); };
    // The transposition table goes first, so that the caches find it at its
    // new size, never at an old and larger one.
    bool had = resize_entries(e, e.tt_entries, e.tt_buckets, e.tt_mask, e.tt_filled, e.tt_size_mb, buckets,
                              mb(uint64_t(buckets) * sizeof(TTBucket)));
    had &= resize_entries(e, e.pawn_cache_entries, e.pawn_cache_count, e.pawn_cache_mask, e.pawn_cache_filled,
                          e.pawn_cache_mb, pawns, mb(uint64_t(pawns) * sizeof(PawnInfo)));
    had &= resize_entries(e, e.eval_cache_entries, e.eval_cache_count, e.eval_cache_mask, e.eval_cache_filled,
                          e.eval_cache_mb, evals, mb(uint64_t(evals) * sizeof(EvalCacheEntry)));
    return had;
}

uint32_t tables_mb(const Engine& e) { return uint32_t(tables_bytes(e) >> 20); }

uint32_t prefault_tables_within(Engine& e, uint64_t room_bytes) {
    if (!e.tables_cold) return 0;
    const uint32_t asked = e.tt_size_mb;
    bool reduced = false;
    if (room_bytes)
        while (tables_bytes(e) > room_bytes && halve_tt(e)) reduced = true;
    for (;;) {
        const bool backed =
            prefault_table(e.tt_entries, size_t(e.tt_buckets) * sizeof(TTBucket)) &&
            prefault_table(e.eval_cache_entries, size_t(e.eval_cache_count) * sizeof(EvalCacheEntry)) &&
            prefault_table(e.pawn_cache_entries, size_t(e.pawn_cache_count) * sizeof(PawnInfo));
        if (backed || !halve_tt(e)) break;
        reduced = true;
    }
    e.tables_cold = false;
    return reduced ? asked : 0;
}

uint32_t prefault_tables(Engine& e) {
    if (!e.tables_cold) return 0;
    // Known to be nearly nothing is still a bound: the smallest tables.
    const uint64_t available = available_memory();
    return prefault_tables_within(e, available ? std::max<uint64_t>(usable_share(available, memory_is_group_limit()), 1) : 0);
}

void back_tables(Engine& e, const char* prefix, const char* name) {
    if (const uint32_t asked = prefault_tables(e); asked && prefix)
        std::printf("%s %s %u MB cannot be backed by memory now, using %u MB\n", prefix, name, asked, e.tt_size_mb);
}

void free_tables(Engine& e) {
    free_tt(e);
    free_eval_cache(e);
    free_pawn_cache(e);
}

void quit_engine(Engine& e) {
    free_tables(e);
    std::exit(0);
}
