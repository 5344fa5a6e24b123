// What a search prints: UCI info lines and bestmove, or the xboard hooks.
#include "search/report.h"

void print_current_move(Engine&, int, Move) {}
void print_progress(Engine&) {}
void print_iteration(Engine&) {}
void print_best_move(Engine&, Move, Move) {}
void report_statistics(Engine&) {}
void handle_input_line(Engine&) {}
const char* diagnostic_prefix(const Engine& e) { return e.protocol == PROTOCOL_XBOARD ? "#" : "info string"; }
