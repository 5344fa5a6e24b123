// The memory of the three hash tables. Fresh storage always comes zeroed
// from the platform layer; clearing keeps the pages backed, so the next
// search does not pay for first touches.
#include "engine/tables.h"

#include <algorithm>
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

// Replaces a table by zeroed storage for the megabytes asked (held to
// 1..8192), as far as the engine's memory limit leaves room beside the other
// two tables. The old table is released first, so a resize never holds both;
// when the new size cannot be had, the largest power of two below it that
// can is taken. A table of the size it already has is only emptied. Answers
// whether the size asked for was had; size_mb records it, or on a shortfall
// the megabytes held.
template <typename Entry>
bool resize_storage(Engine& e, Entry*& entries, uint32_t& count, uint32_t& mask, uint32_t& filled,
                    uint32_t& size_mb, uint32_t megabytes) {
    megabytes = clamp_table_mb(megabytes);
    const uint32_t wanted = entries_for(megabytes, sizeof(Entry));
    uint32_t target = wanted;
    if (e.memory_limit_mb) {
        const uint64_t limit = uint64_t(e.memory_limit_mb) << 20, others = other_tables_bytes(e, entries);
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

}  // namespace

uint32_t clamp_table_mb(int64_t megabytes) {
    return uint32_t(megabytes < MIN_TABLE_MB ? MIN_TABLE_MB : megabytes > MAX_TABLE_MB ? MAX_TABLE_MB : megabytes);
}

uint32_t memory_limit_for(uint64_t physical_bytes) {
    if (physical_bytes == 0) return 0;
    const uint64_t physical_mb = physical_bytes >> 20;
    const uint64_t margin = std::max<uint64_t>(physical_mb / 4, MEMORY_MARGIN_MIN_MB);
    const uint64_t limit = physical_mb > margin + 3 ? physical_mb - margin : 3;
    return uint32_t(std::min<uint64_t>(limit, UINT32_MAX));
}

uint32_t entries_for(uint32_t megabytes, uint32_t entry_size) {
    if (entry_size == 0) return 1;
    const uint64_t q = uint64_t(megabytes) * 1048576u / entry_size;
    if (q <= 1) return 1;
    uint64_t n = 1;
    while (n < q && n < (uint64_t(1) << 31)) n <<= 1;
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

void prefault_tables(Engine& e) {
    if (!e.tables_cold) return;
    prefault_table(e.tt_entries, size_t(e.tt_buckets) * sizeof(TTBucket));
    prefault_table(e.eval_cache_entries, size_t(e.eval_cache_count) * sizeof(EvalCacheEntry));
    prefault_table(e.pawn_cache_entries, size_t(e.pawn_cache_count) * sizeof(PawnInfo));
    e.tables_cold = false;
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
