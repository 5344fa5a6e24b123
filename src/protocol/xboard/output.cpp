#include "protocol/xboard/xboard.h"

void xboard_thinking(Engine&) {}
void xboard_play_move(Engine&, Move, Move) {}
