// Move ordering: scores by hash move, mate killers, castling, promotions,
// killers, piece-square gain and exchange value; best-first selection.
#pragma once

#include "engine/engine.h"

void score_moves(PlyFrame& frame);
Move movelist_next(MoveList& list);
void update_killers(Move m, bool mate, PlyFrame& frame);
