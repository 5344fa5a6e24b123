#include <cstdlib>
#include "search/search.h"
void periodic_check(Engine&, int) {}
void abort_search(Engine&, int) { std::abort(); }
