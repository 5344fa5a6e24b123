// Static evaluation from the side to move's view, with its two caches: the
// evaluation cache (finished values by hash_key) and the pawn cache
// (pawn-structure masks by pawn_key).
#pragma once

#include "search/engine.h"

// alpha..beta is the caller's window, used only by the lazy material exit.
int evaluate(Engine& e, int alpha, int beta);

// Masks for the current pawn_key (cached) and the pawn-structure score, White's view.
const PawnInfo& pawn_structure(Engine& e, int& score);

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

// Evaluation cache by the current hash_key: true and the stored White value
// on a hit (counted); the store always replaces the slot.
bool eval_cache_probe(Engine& e, int& white_value);
void eval_cache_store(Engine& e, int white_value);

// Table memory: sizes in megabytes, entry counts rounded up to powers of two.
// A failed allocation keeps a usable table (the previous one or a smaller one).
bool resize_eval_cache(Engine& e, uint32_t megabytes);
void clear_eval_cache(Engine& e);
void free_eval_cache(Engine& e);
bool resize_pawn_cache(Engine& e, uint32_t megabytes);
void clear_pawn_cache(Engine& e);
void free_pawn_cache(Engine& e);
