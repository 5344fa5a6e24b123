// The memory of the three hash tables (transposition table, evaluation
// cache, pawn cache): sizes in megabytes (1 to 8192 each), entry counts
// rounded up to powers of two (xboard's total, rounded down). The three
// together stay within the memory limit (table_memory_limit); a resize releases the old table before it takes the new one,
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
// than this, for the system, the interface and its other programs (of a
// control group's limit, a quarter alone).
constexpr uint32_t MEMORY_MARGIN_MIN_MB = 512;

// A size in megabytes held to 1..8192.
uint32_t clamp_table_mb(int64_t megabytes);
// The megabytes the three tables may take together on a machine with this
// much physical memory (the control group's limit when smaller), of which
// this much is available now (the tables already backed included); either
// is 0 when it is not known, and the limit is 0 (none) when neither is.
// grouped: the physical figure is a control group's limit, whose margins
// are in proportion to it.
uint32_t memory_limit_for(uint64_t physical_bytes, uint64_t available_bytes = 0, bool grouped = false);
// The limit in force for the three tables together, in megabytes (0: none):
// the engine's own memory_limit_mb and the machine's as it stands, read
// again whenever a table is sized, as other programs take and give back
// memory.
uint32_t table_memory_limit(const Engine& e);

// Entries of entry_size bytes for a table of the given megabytes, rounded up
// to a power of two (at least 1, at most 2^31).
uint32_t entries_for(uint32_t megabytes, uint32_t entry_size);
// Entries of entry_size bytes that fit in the bytes given, rounded down to a
// power of two (at least 1, at most 2^31).
uint32_t entries_within(uint64_t bytes, uint32_t entry_size);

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
// xboard's "memory": the three tables together in at most total_mb
// megabytes, every table rounded down to a power of two (the caches at most
// their default sizes, and a quarter and an eighth of the total). False when
// the memory limit left some table less.
bool fit_tables(Engine& e, uint32_t total_mb);
// Megabytes the three tables hold together, rounded down.
uint32_t tables_mb(const Engine& e);

// Every page of the three tables backed by memory, when some table was
// allocated since the last call; the contents stay as they are. Fresh
// tables are only backed as they are touched until then, so that runs
// which never search do not pay for them; "ready" means after this.
// Tables beyond what the system has available now are not backed at that
// size: the transposition table is halved until they fit (backing more
// would bring the kernel's out-of-memory killer, which no failed call can
// stop), and halved again where the system refuses to back it. Answers the
// megabytes the table had asked for when it was reduced, else 0.
uint32_t prefault_tables(Engine& e);
// The same within room_bytes (0: no bound) instead of the system's figure.
uint32_t prefault_tables_within(Engine& e, uint64_t room_bytes);
// prefault_tables, and a reduction told in one line after prefix (none
// without one): "PREFIX NAME ASKED MB cannot be backed by memory now, using
// N MB", NAME being the protocol's name of the transposition table's size.
void back_tables(Engine& e, const char* prefix, const char* name);

// Releases the tables and ends the program with status 0: "quit", the end of
// the input, or an interface that can no longer be written to.
[[noreturn]] void quit_engine(Engine& e);
