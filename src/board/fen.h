// FEN reading (all four castling notations at once) and writing.
#pragma once

#include "board/position.h"
#include "core/text.h"

// The longest FEN text written, with its terminator, fits in this many bytes.
constexpr int FEN_BUFFER_SIZE = 128;

// The castling notation of positions and moves (the FEN_Version option):
// Standard and X-FEN write castling as the king's two-square step, Chess960
// as king takes rook, Arena as O-O and O-O-O.
enum FenVersion : int { FEN_STANDARD = 0, FEN_XFEN = 1, FEN_CHESS960 = 2, FEN_ARENA = 3 };

// fen_version: a FenVersion; castling file letters switch it to FEN_CHESS960.
// Six fields, or the first four alone (then the half-move clock is 0 and the
// move number 1). False for any other number of fields or a position that
// cannot be played from (see fen.cpp); pos and fen_version are then left as
// they were.
bool parse_fen(Position& pos, const char* text, int& fen_version);

// The FEN fields of a command line joined with single spaces into out: at
// most six words, fewer at the end of the line or before stop_word (nullptr:
// none), which is left unread. False when the text with its terminator would
// not fit in capacity (at most FEN_BUFFER_SIZE) bytes; the words are taken
// from the line even then.
bool join_fen_fields(Tokenizer& t, char* out, int capacity, const char* stop_word);

// Writes the FEN of pos with its zero terminator (buffer >= FEN_BUFFER_SIZE).
void write_fen(const Position& pos, char* out);
