#include "search/ordering.h"
void score_moves(PlyFrame&) {}
Move movelist_next(MoveList&) { return 0; }
void update_killers(Move, bool, PlyFrame&) {}
