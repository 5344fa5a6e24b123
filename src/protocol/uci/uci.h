// The UCI command loop and the shared engine set-up.
#pragma once

#include "search/engine.h"

void engine_init(Engine& e, int protocol);
[[noreturn]] void uci_loop();
void uci_handle_line(Engine& e);

// Identification, options and "uciok".
void print_uci_identity();
int fen_version_from_text(const char* text);
