// The line a report prints for a result line: the search's principal
// variation continued with the transposition table's moves, so that a line
// cut short by a table hit still shows how play goes on.
#pragma once

#include "engine/engine.h"

// The moves of line into out, each legal in the position it is played in:
// the search's own moves, then, while the line is shorter than its depth (or
// its mate), the table's move of each position reached. It ends at a move
// that is not legal there, at a repetition of a position of the game or the
// line, at the 50-move rule, or at MAX_PLY moves. e.position (the root) is
// the same afterwards. Returns the number of moves.
int full_line(Engine& e, const PvLine& line, Move (&out)[MAX_PLY]);
