// Perft: the number of leaves of the legal move tree, the last ply counted by
// the generator without making its moves, and the moves before it made on
// the board alone, as the count needs nothing else.
#include "moves/makemove.h"
#include "moves/movegen.h"

uint64_t perft(Position& pos, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return uint64_t(count_legal_moves(pos));
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    uint64_t nodes = 0;
    if (depth == 2) {
        for (const MoveEntry* e = list.begin; e != list.end; ++e) {
            BoardUndo undo;
            make_board_move(pos, e->move, undo);
            nodes += uint64_t(count_legal_moves(pos));
            unmake_board_move(pos, e->move, undo);
        }
        return nodes;
    }
    for (const MoveEntry* e = list.begin; e != list.end; ++e) {
        make_move(pos, e->move);
        nodes += perft(pos, depth - 1);
        unmake_move(pos);
    }
    return nodes;
}
