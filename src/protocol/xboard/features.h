// The feature lines of the xboard handshake, the engine's options under
// xboard and the sizes of its tables.
#pragma once

#include "core/text.h"
#include "engine/engine.h"
#include "protocol/xboard/game.h"

// The features announced in answer to "protover", with the engine's options.
void send_features(XboardGame& game);
// "option NAME=VALUE".
void xboard_option(Engine& e, Tokenizer& args);
// "rejected FEATURE": a note when the engine cannot work without it.
void feature_rejected(Engine& e, Tokenizer& args);

// Resizes the tables whose size is not 0, or, while a search runs, keeps
// the sizes until it has ended. The new tables are not backed yet.
void resize_tables(Engine& e, uint32_t tt_mb, uint32_t eval_mb, uint32_t pawn_mb);
// The tables at start-up, at the option sizes. A shortfall is a diagnostic
// line, not a message to the user: the interface has yet to send "memory",
// which sizes them anew.
void allocate_default_tables(Engine& e);
// "memory N": the three tables within N megabytes together, or, while a
// search runs, that total kept until it has ended.
void fit_tables_to_memory(Engine& e, uint32_t total_mb);
// Backs fresh tables with memory (see prefault_tables), telling the user of
// a transposition table reduced to what the system has.
void xboard_back_tables(Engine& e);
