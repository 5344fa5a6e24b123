// Static evaluation from the side to move's view, classic or learned, with
// its two caches: the evaluation cache (finished values by hash_key) and the
// pawn cache (pawn-structure masks by pawn_key).
#pragma once

#include "board/position.h"
#include "eval/nnue.h"

// kind: which evaluation made the value, EVAL_CLASSIC or the id of the
// network (nnue_net_id), so that no value of one is taken for the other.
struct EvalCacheEntry {
    uint64_t key;
    int32_t value;
    uint32_t kind;
};
constexpr uint32_t EVAL_CLASSIC = 0;
static_assert(sizeof(EvalCacheEntry) == 16);

struct PawnInfo {
    uint64_t key;
    Bitboard open_files;
    Bitboard black_only_files;
    Bitboard white_only_files;
    Bitboard passed[2];
    Bitboard weak[2];
};
static_assert(sizeof(PawnInfo) == 64);

// The two caches: direct mapped, entry counts powers of two, filled counts
// the slots written since the last clear. Their memory is the engine's
// (engine/tables.h). Beside them what the learned evaluation keeps: whether
// it is the one in use (the engine decides, from the option and the level),
// and its accumulators.
struct EvalCaches {
    uint32_t eval_cache_count, eval_cache_mask, eval_cache_filled;
    EvalCacheEntry* eval_cache_entries;
    uint32_t pawn_cache_count, pawn_cache_mask, pawn_cache_filled;
    PawnInfo* pawn_cache_entries;
    bool use_nnue;
    NnueStack nnue;
};

// What the evaluation counts for the search statistics.
struct EvalStats {
    uint64_t eval_calls, eval_cache_hits, pawn_eval_calls, pawn_cache_hits;
};

// alpha..beta is the caller's window, used only by the classic evaluation's
// lazy material exit. With use_nnue the network's value, except for the
// endings of a bare king, which keep their rules.
int evaluate(const Position& pos, EvalCaches& caches, EvalStats& stats, int alpha, int beta);

// Masks for the current pawn_key (cached) and the pawn-structure score, White's view.
const PawnInfo& pawn_structure(const Position& pos, EvalCaches& caches, EvalStats& stats, int& score);

// Size of a set that seldom holds more than two squares (rooks on a file
// kind, pawns in a chain): without the popcnt instruction, clearing the bits
// one by one beats the bit-slicing count on such sets.
inline int count_few(Bitboard b) {
#if defined(__POPCNT__)
    return popcount(b);
#else
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
#endif
}

// Evaluation cache by the position's hash_key: true and the stored White
// value on a hit (counted) of the same kind; the store always replaces the slot.
bool eval_cache_probe(const Position& pos, EvalCaches& caches, EvalStats& stats, int& white_value,
                      uint32_t kind = EVAL_CLASSIC);
void eval_cache_store(const Position& pos, EvalCaches& caches, int white_value, uint32_t kind = EVAL_CLASSIC);
