// Move text: long algebraic coordinates out (castling in the FEN_Version
// style), coordinates and every castling form in.
#pragma once

#include <cstdio>

#include "moves/move.h"

// Not a move: bit 31 is never set in a move word.
constexpr Move MOVE_INVALID = 0x80000000u;

// Writes the zero-terminated text (buffer of at least 6 characters).
void move_to_text(char* out, Move m, const Position& pos, int fen_version);
void print_move(FILE* stream, Move m, const Position& pos, int fen_version);
// Reads a move of the side to move (promotion letter in either case); not
// tested for full legality.
Move parse_move(const char* text, const Position& pos);
// parse_move, then accepted only when it is one of the generated legal moves.
Move parse_legal_move(const char* text, Position& pos);
