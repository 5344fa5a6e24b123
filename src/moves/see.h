// Static exchange evaluation on a move's destination square.
#pragma once

#include "moves/move.h"

// Material gained by the side to move playing m and continuing the exchange.
int see(Move m, const Position& pos);
