#include "search/tt.h"
TTProbe tt_probe(const Engine&, int) { return {}; }
void tt_store(Engine&, int, int, int, int, Move) {}
void advance_generation(Engine& e) { e.tt_generation = (e.tt_generation + 1) & 15; }
double hashfull(const Engine&) { return 0; }
uint32_t entries_for(uint32_t, uint32_t) { return 1; }
bool resize_tt(Engine&, uint32_t) { return false; }
void clear_tt(Engine&) {}
void free_tt(Engine&) {}
