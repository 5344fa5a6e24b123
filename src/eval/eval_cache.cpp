// The evaluation cache (finished White values by hash_key) and the memory of
// both evaluation caches. Both tables are direct mapped and always replace.
#include "core/platform.h"
#include "eval/eval.h"
#include "search/tt.h"

// A hit when the slot of hash_key holds that very key; counts the hit.
bool eval_cache_probe(Engine& e, int& white_value) {
    const uint64_t key = e.position.hash_key;
    const EvalCacheEntry& slot = e.eval_cache_entries[key & e.eval_cache_mask];
    if (slot.key != key) return false;
    e.stats.eval_cache_hits++;
    white_value = slot.value;
    return true;
}

// Overwrites the slot of hash_key, whatever it held.
void eval_cache_store(Engine& e, int white_value) {
    const uint64_t key = e.position.hash_key;
    EvalCacheEntry& slot = e.eval_cache_entries[key & e.eval_cache_mask];
    if (slot.key == 0 && key != 0) e.eval_cache_filled++;
    slot.key = key;
    slot.value = white_value;
}

namespace {

// Replaces the table by zeroed storage for wanted entries. When that much
// cannot be had, ever smaller halves are tried, but never one below the old
// table, which is kept (unchanged) rather than traded for a smaller one; so
// a table remains whenever one existed. Answers whether wanted was had.
template <typename Entry>
bool reallocate(Entry*& entries, uint32_t& count, uint32_t& mask, uint32_t wanted) {
    const uint32_t smallest = !entries ? 1 : count < wanted ? count : wanted;
    for (uint32_t size = wanted; size >= smallest && size > 0; size /= 2) {
        void* fresh = allocate_table(size_t(size) * sizeof(Entry));
        if (!fresh) continue;
        release_table(entries, size_t(count) * sizeof(Entry));
        entries = static_cast<Entry*>(fresh);
        count = size;
        mask = size - 1;
        return size == wanted;
    }
    return false;
}

}  // namespace

// Allocates the evaluation cache for the given megabytes (16-byte entries).
bool resize_eval_cache(Engine& e, uint32_t megabytes) {
    e.eval_cache_mb = megabytes;
    bool exact = reallocate(e.eval_cache_entries, e.eval_cache_count, e.eval_cache_mask, entries_for(megabytes, 16));
    // Fresh storage comes zeroed; a kept old table is cleared as a new one would be.
    if (exact)
        e.eval_cache_filled = 0;
    else
        clear_eval_cache(e);
    return exact;
}

// Zeroes the evaluation cache and its filled counter, when it exists.
void clear_eval_cache(Engine& e) {
    if (!e.eval_cache_entries) return;
    for (uint32_t i = 0; i < e.eval_cache_count; i++) e.eval_cache_entries[i] = EvalCacheEntry{};
    e.eval_cache_filled = 0;
}

// Releases the evaluation cache.
void free_eval_cache(Engine& e) {
    release_table(e.eval_cache_entries, size_t(e.eval_cache_count) * sizeof(EvalCacheEntry));
    e.eval_cache_entries = nullptr;
}

// Allocates the pawn cache for the given megabytes (64-byte entries).
bool resize_pawn_cache(Engine& e, uint32_t megabytes) {
    e.pawn_cache_mb = megabytes;
    bool exact = reallocate(e.pawn_cache_entries, e.pawn_cache_count, e.pawn_cache_mask, entries_for(megabytes, 64));
    // Fresh storage comes zeroed; a kept old table is cleared as a new one would be.
    if (exact)
        e.pawn_cache_filled = 0;
    else
        clear_pawn_cache(e);
    return exact;
}

// Zeroes the pawn cache and its filled counter, when it exists.
void clear_pawn_cache(Engine& e) {
    if (!e.pawn_cache_entries) return;
    for (uint32_t i = 0; i < e.pawn_cache_count; i++) e.pawn_cache_entries[i] = PawnInfo{};
    e.pawn_cache_filled = 0;
}

// Releases the pawn cache.
void free_pawn_cache(Engine& e) {
    release_table(e.pawn_cache_entries, size_t(e.pawn_cache_count) * sizeof(PawnInfo));
    e.pawn_cache_entries = nullptr;
}
