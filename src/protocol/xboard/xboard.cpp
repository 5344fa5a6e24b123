#include "protocol/xboard/xboard.h"

#include <cstdlib>

void xboard_loop(bool) { std::exit(0); }
void xboard_handle_line(Engine&) {}
void xboard_usermove(Engine&, Tokenizer&) {}
void clock_after_move(Engine&, int) {}
void limits_from_clocks(Engine&) {}
int game_draw_state(const Position&) { return 0; }
