// The xboard (protocol version 2) command loop with its own game record and
// clocks: the official game lives in XboardGame; the search plays, ponders or
// analyses on a copy of it in the Engine's Position.
#pragma once

#include "core/text.h"
#include "engine/engine.h"
#include "protocol/xboard/game.h"

[[noreturn]] void xboard_loop(bool ignore_sigint);
// The interface sent no "protover" after "xboard": it speaks protocol
// version 1, with bare moves and perhaps never a time control.
void xboard_protocol_1(Engine& e);
void xboard_handle_line(Engine& e);
// Reads the opening lines up to the first that is not "xboard", settles the
// protocol version by it and runs it; false at the end of input.
bool xboard_open(Engine& e);
// One turn of the loop: the pending pong, then a command read, or the search
// the mode asks for. False once the input has ended (the program then quits).
bool xboard_step(Engine& e);
// How a search speaks under xboard: thinking lines, its own move, "#" lines.
extern const SearchOutput XBOARD_OUTPUT;
// The engine's move from a finished search, played in the game unless the
// result was discarded; then pondering on the expected reply, when asked for.
void xboard_play_move(Engine& e, Move best, Move ponder);
// The thinking line of a position without a legal move (an ended game under
// analysis): depth 0, mated (-100000) or stalemate (0), no moves.
void xboard_no_moves_line(Engine& e);
// The answer to "." in an analysis: "stat01: time nodes depth movesleft
// movestotal move", time in centiseconds, the root move being searched and
// how many root moves follow it; nothing before the first root move.
void xboard_search_status(Engine& e);
// The draw the game has reached, which the engine claims.
enum DrawState : int { NO_DRAW = 0, DRAW_FIFTY_MOVES = 1, DRAW_REPETITION = 2 };
DrawState game_draw_state(const Position& pos);

// The opponent's move (the rest of a "usermove" line).
void xboard_usermove(Engine& e, Tokenizer& args);
// Clock bookkeeping for a move just chosen by colour, before it is made.
void clock_after_move(Engine& e, int colour);
// The game clocks copied into the search limits before thinking or pondering.
void limits_from_clocks(Engine& e);
// Notes the clocks as those of the game's current ply (after a move is made,
// and whenever the clocks or the game are set anew).
void record_clocks(XboardGame& g);

