// The memory of the three hash tables (transposition table, evaluation
// cache, pawn cache): sizes in megabytes, entry counts rounded up to powers
// of two. A failed allocation keeps a usable table (the previous one or a
// smaller one) and answers false.
#pragma once

#include "engine/engine.h"

// Sizes in megabytes until an option sets them (the transposition table's,
// DEFAULT_HASH_MB, depends on the platform), and the most an option may ask.
constexpr int DEFAULT_EVAL_CACHE_MB = 3;
constexpr int DEFAULT_PAWN_CACHE_MB = 1;
constexpr int MAX_TABLE_MB = 8192;

// Entries of entry_size bytes for a table of the given megabytes, rounded up
// to a power of two (at least 1, at most 2^31).
uint32_t entries_for(uint32_t megabytes, uint32_t entry_size);

bool resize_tt(Engine& e, uint32_t megabytes);
void clear_tt(Engine& e);
void free_tt(Engine& e);
bool resize_eval_cache(Engine& e, uint32_t megabytes);
void clear_eval_cache(Engine& e);
void free_eval_cache(Engine& e);
bool resize_pawn_cache(Engine& e, uint32_t megabytes);
void clear_pawn_cache(Engine& e);
void free_pawn_cache(Engine& e);

// All three tables emptied in place, or released.
void clear_tables(Engine& e);
void free_tables(Engine& e);
// Every page of the three tables backed by memory, when some table was
// allocated since the last call; the contents stay as they are. Fresh
// tables are only backed as they are touched until then, so that runs
// which never search do not pay for them; "ready" means after this.
void prefault_tables(Engine& e);

// Releases the tables and ends the program with status 0: "quit", the end of
// the input, or an interface that can no longer be written to.
[[noreturn]] void quit_engine(Engine& e);
