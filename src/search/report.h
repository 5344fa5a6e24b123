// What a search says while and after it thinks. Each protocol prints these
// its own way (UCI info lines and bestmove, xboard thinking lines and move);
// the functions dispatch on e.protocol.
#pragma once

#include "engine/engine.h"

void print_current_move(Engine& e, int number, Move m);
void print_progress(Engine& e);
void print_iteration(Engine& e);
void print_best_move(Engine& e, Move best, Move ponder);
void report_statistics(Engine& e);
// Hands e.input_line, read during a search, to the protocol's line handler.
void handle_input_line(Engine& e);
// The protocol's prefix of diagnostic lines: "info string" or "#".
const char* diagnostic_prefix(const Engine& e);
