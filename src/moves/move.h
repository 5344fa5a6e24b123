// The 32-bit move word and the move list, a window over caller-owned storage.
//
//   bits 0-5 to, 6-11 from, 12-14 captured type, 15-17 moving type,
//   18-20 promotion type, 21 ep_available (a double push after which the
//   opponent has a legal en-passant capture). Words 0..8 are special:
//   0 NULL_MOVE, 1/2/4/8 the castlings (equal to the castling_info bits).
#pragma once

#include "board/position.h"

constexpr Move NULL_MOVE = 0;
constexpr Move EP_AVAILABLE = 0x200000u;
constexpr int32_t SCORE_NEVER = -2147483647 - 1;  // an entry that is never handed out
constexpr int MAX_MOVES = 256;                    // room for every legal move of a position

constexpr Move make_move_word(int from, int to, int moving, int captured, int promotion) {
    return Move(to) | Move(from) << 6 | Move(captured) << 12 | Move(moving) << 15 | Move(promotion) << 18;
}
constexpr int to_square(Move m) { return m & 63; }
constexpr int from_square(Move m) { return (m >> 6) & 63; }
constexpr int captured_piece(Move m) { return (m >> 12) & 7; }
constexpr int moving_piece(Move m) { return (m >> 15) & 7; }
constexpr int promotion_piece(Move m) { return (m >> 18) & 7; }
constexpr bool ep_available(Move m) { return m & EP_AVAILABLE; }
constexpr bool is_special(Move m) { return m <= 8; }
constexpr bool is_castling(Move m) { return m >= 1 && m <= 8; }

struct MoveEntry {
    Move move;
    int32_t score;
};

struct MoveList {
    MoveEntry* begin;
    MoveEntry* end;
    MoveEntry* current;
    int32_t count;
    int32_t picked;
    int32_t sort_limit;
    // Placeholders (NULL_MOVE, SCORE_NEVER) that stand before begin without
    // being stored: each selection moves one of them into the place of the
    // entry it hands out, as the swap with a stored one would.
    int32_t held;
    Move hash_move;
    Bitboard pinned;
    Position* position;
};

inline void movelist_init(MoveList& list, MoveEntry* storage, Position& pos) {
    list.begin = list.end = list.current = storage;
    storage[0] = {0, SCORE_NEVER};
    list.hash_move = 0;
    list.pinned = 0;
    list.count = list.picked = list.sort_limit = list.held = 0;
    list.position = &pos;
}
