// Transposition table: probe and store within one 64-byte bucket, the search
// sequence number that steers replacement, and the fill estimate (the memory is in engine/tables.cpp).
#include "search/tt.h"

namespace {

inline TTBucket& bucket_of(const Engine& e) { return e.tt_entries[e.position.hash_key & e.tt_mask]; }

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
        if (v > TB_WIN_BOUND) v -= ply - 1;
        if (v < -TB_WIN_BOUND) v += ply - 1;
        p.value = v;
        return p;
    }
    return TTProbe{false, 0, 0, 0, 0, 0};
}

// Records a result: the position's own slot or the first empty one, else the
// shallowest slot of an older search, else the shallowest slot of all.
void tt_store(Engine& e, int ply, int depth, int flag, int value, Move move) {
    if (value > TB_WIN_BOUND)
        value += ply - 1;
    else if (value < -TB_WIN_BOUND)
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
