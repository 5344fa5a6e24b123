// How the root and the polling step hand control to each other: the one
// non-local return of the engine, and the wait of a search that has finished
// but may not answer yet.
#pragma once

#include "engine/engine.h"

// Thrown by abort_search once every move of the path is taken back; caught
// by search_root.
struct SearchAborted {};

// Polls the input until a ponder or infinite search may report: a stop, the
// end of input, or a ponder hit outside an infinite search.
void wait_for_release(Engine& e);

// Polls the input until elapsed_ms have passed since the search started, or
// a stop or the end of input comes first.
void pause_until(Engine& e, int32_t elapsed_ms);
