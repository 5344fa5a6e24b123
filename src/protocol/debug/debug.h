// Debug commands for a person at a console, under both protocols; every
// line they print begins with "#".
#pragma once

#include "core/text.h"
#include "engine/engine.h"

// The depth of "bench" without a depth: its node count is the signature of a
// build's search.
constexpr int BENCH_DEFAULT_DEPTH = 9;

// True when word named a debug command and it ran. Acts only while no search
// is requested or running. args holds the rest of the line (perft N, bench N).
// game: the official game of a protocol that keeps its own (xboard), the
// position the person means, copied into the engine first; else nullptr.
bool debug_command(Engine& e, const char* word, Tokenizer& args, const Position* game = nullptr);
// True when word names a debug command (whether or not it could act now).
bool is_debug_command(const char* word);
