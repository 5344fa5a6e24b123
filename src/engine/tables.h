// The memory of the three hash tables (transposition table, evaluation
// cache, pawn cache): sizes in megabytes (1 to 8192 each), entry counts
// rounded up to powers of two. The three together stay within the engine's
// memory limit; a resize releases the old table before it takes the new one,
// and when the size asked for cannot be had (beyond the limit, or refused by
// the system) it takes the largest smaller power of two that can be had and
// answers false.
#pragma once

#include "engine/engine.h"

// Sizes in megabytes until an option sets them (the transposition table's,
// DEFAULT_HASH_MB, depends on the platform), and the range an option may ask.
constexpr int DEFAULT_EVAL_CACHE_MB = 3;
constexpr int DEFAULT_PAWN_CACHE_MB = 1;
constexpr int MIN_TABLE_MB = 1, MAX_TABLE_MB = 8192;
// What the tables leave of the machine's memory: a quarter, and never less
// than this, for the system, the interface and its other programs.
constexpr uint32_t MEMORY_MARGIN_MIN_MB = 512;

// A size in megabytes held to 1..8192.
uint32_t clamp_table_mb(int64_t megabytes);
// The megabytes the three tables may take together on a machine with this
// much physical memory; 0 (no limit) when it is not known.
uint32_t memory_limit_for(uint64_t physical_bytes);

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
