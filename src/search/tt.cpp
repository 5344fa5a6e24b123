// Transposition table: probe and store within one 64-byte bucket, the search
// sequence number that steers replacement, the fill estimate and the memory.
#include "search/tt.h"

#include "core/platform.h"

#include <cstring>

namespace {

constexpr int VALUE_OFFSET = 32767;

inline int slot_flag(uint64_t data) { return int(data & 7); }
inline int slot_depth(uint64_t data) { return int((data >> 3) & 127); }
inline uint32_t slot_seq(uint64_t data) { return uint32_t((data >> 10) & 15); }
inline Move slot_move(uint64_t data) { return Move(data >> 14); }
inline int slot_value(uint64_t data) { return int(data >> 46) - VALUE_OFFSET; }

inline TTBucket& bucket_of(const Engine& e) { return e.tt_entries[e.position.hash_key & e.tt_mask]; }

// Takes a table of the given bucket count, or none.
TTBucket* allocate_buckets(uint32_t buckets) {
    return static_cast<TTBucket*>(allocate_table(size_t(buckets) * sizeof(TTBucket)));
}

}  // namespace

// The current position's slot: its move on any key match, and on a match
// with a non-zero flag the bound, depth and value seen from this ply.
TTProbe tt_probe(const Engine& e, int ply) {
    const uint64_t key = e.position.hash_key;
    const TTBucket& b = bucket_of(e);
    for (const TTEntry& s : b.slot) {
        if (s.key != key) continue;
        const uint64_t data = s.data;
        TTProbe p{false, slot_flag(data), slot_depth(data), 0, slot_value(data), slot_move(data)};
        if (p.flag == 0) return p;
        p.hit = true;
        int v = p.raw_value;
        if (v > MATE_BOUND) v -= ply - 1;
        if (v < -MATE_BOUND) v += ply - 1;
        p.value = v;
        return p;
    }
    return TTProbe{false, 0, 0, 0, 0, 0};
}

// Records a result: the position's own slot or the first empty one, else the
// shallowest slot of an older search, else the shallowest slot of all.
void tt_store(Engine& e, int ply, int depth, int flag, int value, Move move) {
    if (value > MATE_BOUND)
        value += ply - 1;
    else if (value < -MATE_BOUND)
        value -= ply - 1;
    const uint64_t key = e.position.hash_key;
    const uint32_t gen = e.tt_generation;
    TTBucket& b = bucket_of(e);

    for (TTEntry& s : b.slot) {
        if (slot_flag(s.data) == 0) {
            ++e.tt_filled;
            s.key = key;
        }
        if (s.key == key) {
            if (move == 0) move = slot_move(s.data);
            s.data = tt_pack(flag, depth, gen, move, value);
            return;
        }
    }

    // Every slot holds another position, so no previous move belongs to this one.
    TTEntry* victim = nullptr;
    int bound = 64;
    for (TTEntry& s : b.slot) {
        if (slot_seq(s.data) != gen && slot_depth(s.data) < bound) {
            victim = &s;
            bound = slot_depth(s.data);
        }
    }
    if (!victim) {
        victim = &b.slot[0];
        for (TTEntry& s : b.slot)
            if (slot_depth(s.data) < slot_depth(victim->data)) victim = &s;
    }
    victim->key = key;
    victim->data = tt_pack(flag, depth, gen, move, value);
}

// Next search's sequence number, modulo 16.
void advance_generation(Engine& e) { e.tt_generation = (e.tt_generation + 1) & 15; }

// Per mille of the slots taken since the last clear.
double hashfull(const Engine& e) { return e.tt_buckets ? e.tt_filled * 250.0 / e.tt_buckets : 0.0; }

// Entries of entry_size bytes for a table of the given megabytes, rounded up
// to a power of two (at least 1, at most 2^31).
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
    TTBucket* fresh = nullptr;
    uint32_t count = wanted;
    for (; count >= 1; count /= 2)
        if ((fresh = allocate_buckets(count))) break;
    if (!fresh) return false;  // the old table, if any, stays in use
    free_tt(e);
    e.tt_entries = fresh;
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

// Empties every slot in place: the pages stay backed, so the next search
// does not pay for first touches.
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
