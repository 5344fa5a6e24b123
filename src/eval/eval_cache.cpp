// The evaluation cache: finished White values by hash_key and the kind of
// evaluation that made them, direct mapped, always replacing.
#include "eval/eval.h"

// A hit when the slot of hash_key holds that very key; counts the hit.
bool eval_cache_probe(const Position& pos, EvalCaches& caches, EvalStats& stats, int& white_value, uint32_t kind) {
    const uint64_t key = pos.hash_key;
    const EvalCacheEntry& slot = caches.eval_cache_entries[key & caches.eval_cache_mask];
    if (slot.key != key || slot.kind != kind) return false;
    stats.eval_cache_hits++;
    white_value = slot.value;
    return true;
}

// Overwrites the slot of hash_key, whatever it held.
void eval_cache_store(const Position& pos, EvalCaches& caches, int white_value, uint32_t kind) {
    const uint64_t key = pos.hash_key;
    EvalCacheEntry& slot = caches.eval_cache_entries[key & caches.eval_cache_mask];
    if (slot.key == 0 && key != 0) caches.eval_cache_filled++;
    slot.key = key;
    slot.value = white_value;
    slot.kind = kind;
}
