// Small helpers shared by the move tests: set up a FEN, list the legal moves
// as text, find a move by its text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "moves/move_text.h"
#include "moves/movegen.h"

// A fresh position set up from the FEN: two of them in one test never share
// a board.
inline Position fixture_position(const char* fen) {
    Position pos{};
    int fen_version = 0;
    EXPECT_TRUE(parse_fen(pos, fen, fen_version)) << fen;
    return pos;
}

// The generated moves (or captures) as space-separated coordinate text.
inline std::string moves_text(Position& pos, bool captures_only = false, int fen_version = 0) {
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    if (captures_only)
        generate_captures(list);
    else
        generate_moves(list);
    std::string out;
    for (const MoveEntry* e = list.begin; e != list.end; ++e) {
        char text[8];
        move_to_text(text, e->move, pos, fen_version);
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

// The generated move written as text, or 0 when none is.
inline Move find_move(Position& pos, const std::string& text, int fen_version = 0) {
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    for (const MoveEntry* e = list.begin; e != list.end; ++e) {
        char buf[8];
        move_to_text(buf, e->move, pos, fen_version);
        if (text == buf) return e->move;
    }
    return 0;
}
