// Transposition table: buckets of four 16-byte slots, a sequence number per
// search for replacement, mate and table-win scores stored relative to the storing node.
#pragma once

#include "engine/engine.h"

constexpr int TT_EXACT = 1;
constexpr int TT_UPPER = 2;
constexpr int TT_LOWER = 4;

struct TTProbe {
    bool hit;      // a slot with the key and a non-zero flag
    int flag;
    int depth;
    int value;     // mate and table-win scores adjusted back to this ply
    int raw_value; // the stored value before that adjustment
    Move move;     // the slot's move on any key match, else 0
};

constexpr uint64_t tt_pack(int flag, int depth, uint32_t seq, Move move, int value) {
    return uint64_t(flag & 7) | uint64_t(depth & 127) << 3 | uint64_t(seq & 15) << 10 | uint64_t(move) << 14 |
           uint64_t(uint32_t(value + 32767)) << 46;
}

TTProbe tt_probe(const Engine& e, int ply);
void tt_store(Engine& e, int ply, int depth, int flag, int value, Move move);
void advance_generation(Engine& e);
double hashfull(const Engine& e);

