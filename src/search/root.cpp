#include "search/search.h"
bool search_root(Engine&) { return false; }
