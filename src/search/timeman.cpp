#include "search/timeman.h"
void allocate_time(Engine&) {}
bool time_up(const Engine&) { return false; }
void ponder_hit(Engine&) {}
