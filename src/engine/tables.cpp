// The memory of the three hash tables. Fresh storage always comes zeroed
// from the platform layer; clearing keeps the pages backed, so the next
// search does not pay for first touches.
#include "engine/tables.h"

#include <cstdlib>
#include <cstring>

#include "core/platform.h"

namespace {

// Replaces a cache by zeroed storage for wanted entries. When that much
// cannot be had, ever smaller halves are tried, but never one below the old
// table, which is kept (unchanged) rather than traded for a smaller one; so
// a table remains whenever one existed. Answers whether wanted was had.
template <typename Entry>
bool reallocate(Entry*& entries, uint32_t& count, uint32_t& mask, uint32_t wanted) {
    const uint32_t smallest = !entries ? 1 : count < wanted ? count : wanted;
    uint32_t got = wanted;
    void* fresh = allocate_table_halving(got, smallest, sizeof(Entry));
    if (!fresh) return false;
    release_table(entries, size_t(count) * sizeof(Entry));
    entries = static_cast<Entry*>(fresh);
    count = got;
    mask = got - 1;
    return got == wanted;
}

// Every entry of a cache back to the empty one, and its filled count to 0.
template <typename Entry>
void clear_cache(Entry* entries, uint32_t count, uint32_t& filled) {
    if (!entries) return;
    for (uint32_t i = 0; i < count; i++) entries[i] = Entry{};
    filled = 0;
}

// A cache resized to the given megabytes; a kept old table is cleared as a
// new one would be.
template <typename Entry>
bool resize_cache(Entry*& entries, uint32_t& count, uint32_t& mask, uint32_t& filled, uint32_t megabytes) {
    const bool exact = reallocate(entries, count, mask, entries_for(megabytes, sizeof(Entry)));
    if (exact)
        filled = 0;
    else
        clear_cache(entries, count, filled);
    return exact;
}

template <typename Entry>
void free_cache(Entry*& entries, uint32_t count) {
    release_table(entries, size_t(count) * sizeof(Entry));
    entries = nullptr;
}

}  // namespace

uint32_t entries_for(uint32_t megabytes, uint32_t entry_size) {
    if (entry_size == 0) return 1;
    const uint64_t q = uint64_t(megabytes) * 1048576u / entry_size;
    if (q <= 1) return 1;
    uint64_t n = 1;
    while (n < q && n < (uint64_t(1) << 31)) n <<= 1;
    return uint32_t(n);
}

// Replaces the table by an empty one of the given megabytes. When that much
// cannot be had, the largest smaller power of two that can is taken, or else
// the old table is kept; false is returned in both cases.
bool resize_tt(Engine& e, uint32_t megabytes) {
    const uint32_t wanted = entries_for(megabytes, sizeof(TTBucket));
    uint32_t count = wanted;
    void* fresh = allocate_table_halving(count, 1, sizeof(TTBucket));
    if (!fresh) return false;  // the old table, if any, stays in use
    free_tt(e);
    e.tables_cold = true;
    e.tt_entries = static_cast<TTBucket*>(fresh);
    e.tt_buckets = count;
    e.tt_mask = count - 1;
    e.tt_filled = 0;
    if (count == wanted) {
        e.tt_size_mb = megabytes;
        return true;
    }
    const uint64_t mb = uint64_t(count) * sizeof(TTBucket) >> 20;
    e.tt_size_mb = mb ? uint32_t(mb) : 1;
    return false;
}

void clear_tt(Engine& e) {
    if (!e.tt_entries) return;
    std::memset(static_cast<void*>(e.tt_entries), 0, size_t(e.tt_buckets) * sizeof(TTBucket));
    e.tt_filled = 0;
}

// Releases the storage; the table is absent afterwards.
void free_tt(Engine& e) {
    release_table(e.tt_entries, size_t(e.tt_buckets) * sizeof(TTBucket));
    e.tt_entries = nullptr;
}

bool resize_eval_cache(Engine& e, uint32_t megabytes) {
    e.eval_cache_mb = megabytes;
    e.tables_cold = true;
    return resize_cache(e.eval_cache_entries, e.eval_cache_count, e.eval_cache_mask, e.eval_cache_filled, megabytes);
}
void clear_eval_cache(Engine& e) { clear_cache(e.eval_cache_entries, e.eval_cache_count, e.eval_cache_filled); }
void free_eval_cache(Engine& e) { free_cache(e.eval_cache_entries, e.eval_cache_count); }

bool resize_pawn_cache(Engine& e, uint32_t megabytes) {
    e.pawn_cache_mb = megabytes;
    e.tables_cold = true;
    return resize_cache(e.pawn_cache_entries, e.pawn_cache_count, e.pawn_cache_mask, e.pawn_cache_filled, megabytes);
}
void clear_pawn_cache(Engine& e) { clear_cache(e.pawn_cache_entries, e.pawn_cache_count, e.pawn_cache_filled); }
void free_pawn_cache(Engine& e) { free_cache(e.pawn_cache_entries, e.pawn_cache_count); }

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
