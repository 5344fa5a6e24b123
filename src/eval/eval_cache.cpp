#include "eval/eval.h"

bool resize_eval_cache(Engine&, uint32_t) { return true; }
void clear_eval_cache(Engine&) {}
void free_eval_cache(Engine&) {}
bool resize_pawn_cache(Engine&, uint32_t) { return true; }
void clear_pawn_cache(Engine&) {}
void free_pawn_cache(Engine&) {}
