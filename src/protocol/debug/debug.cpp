// Debug commands: board printout, legal moves, hash entries, perft, eval, bench.
#include "protocol/debug/debug.h"

bool debug_command(Engine&, const char*, Tokenizer&) { return false; }
