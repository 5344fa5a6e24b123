// What a search says while and after it thinks, through the output table
// the protocol's loop put into the engine (engine/engine.h); an empty entry
// says nothing.
#pragma once

#include "engine/engine.h"

inline void report_current_move(Engine& e, int number, Move m) {
    if (e.output.current_move) e.output.current_move(e, number, m);
}
inline void report_progress(Engine& e) {
    if (e.output.progress) e.output.progress(e);
}
inline void report_iteration(Engine& e) {
    if (e.output.iteration) e.output.iteration(e);
}
inline void report_best_move(Engine& e, Move best, Move ponder) {
    if (e.output.best_move) e.output.best_move(e, best, ponder);
}

// Seven diagnostic lines on how the tables, the pruning and the re-searches
// fared (and the tablebase hits while there are tablebases), each behind the output's prefix; nothing without a prefix.
void report_statistics(Engine& e);
