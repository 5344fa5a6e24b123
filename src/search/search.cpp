#include "search/search.h"
int lmr_pv[64][64];
int lmr_zw[64][64];
void init_reduction_tables() {}
void reset_search_state(Engine&) {}
int pv_search(Engine&, int, int, int, int) { return 0; }
int zw_search(Engine&, int, int, int) { return 0; }
int quiesce(Engine&, int, int, int, int) { return 0; }
