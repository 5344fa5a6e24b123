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

// A slot's data word: bits 0-2 the flag (0: empty), 3-9 the depth, 10-13 the
// search sequence number, 14-45 the move, 46-63 the value + TT_VALUE_OFFSET.
constexpr int TT_VALUE_OFFSET = 32767;
constexpr uint64_t tt_pack(int flag, int depth, uint32_t seq, Move move, int value) {
    return uint64_t(flag & 7) | uint64_t(depth & 127) << 3 | uint64_t(seq & 15) << 10 | uint64_t(move) << 14 |
           uint64_t(uint32_t(value + TT_VALUE_OFFSET)) << 46;
}
constexpr int slot_flag(uint64_t data) { return int(data & 7); }
constexpr int slot_depth(uint64_t data) { return int((data >> 3) & 127); }
constexpr uint32_t slot_seq(uint64_t data) { return uint32_t((data >> 10) & 15); }
constexpr Move slot_move(uint64_t data) { return Move(data >> 14); }
constexpr int slot_value(uint64_t data) { return int(data >> 46) - TT_VALUE_OFFSET; }

TTProbe tt_probe(const Engine& e, int ply);
void tt_store(Engine& e, int ply, int depth, int flag, int value, Move move);
void advance_generation(Engine& e);
double hashfull(const Engine& e);

