// The xboard (protocol version 2) command loop with its own game record and clocks.
#pragma once

#include "search/engine.h"

[[noreturn]] void xboard_loop(bool ignore_sigint);
void xboard_handle_line(Engine& e);
void xboard_thinking(Engine& e);
void xboard_play_move(Engine& e, Move best, Move ponder);
// 0 none, 1 fifty-move rule, 2 threefold repetition.
int game_draw_state(const Position& pos);
