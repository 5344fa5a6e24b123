#include "eval/eval.h"

const PawnInfo& pawn_structure(Engine& e, int& score) {
    score = 0;
    return e.pawn_cache_entries[0];
}
