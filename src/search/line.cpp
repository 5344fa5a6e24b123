// A result line made whole from the transposition table, move by move on the
// root position and taken back again.
#include "search/line.h"

#include <algorithm>
#include <cstdlib>

#include "moves/makemove.h"
#include "moves/movegen.h"
#include "search/tt.h"

namespace {

// Whether the position just reached stood before since the last capture or
// pawn move (in the game or earlier in the line): play past it only repeats.
bool repeats_earlier(const Position& pos) {
    const int limit = std::min(pos.halfmove_count, pos.undo_count);
    for (int back = 2; back <= limit; back += 2)
        if (pos.undo_stack[pos.undo_count - back].hash_key == pos.hash_key) return true;
    return false;
}

}  // namespace

int full_line(Engine& e, const PvLine& line, Move (&out)[MAX_PLY]) {
    Position& pos = e.position;
    // As deep as the iteration looked, and for a mate as far as the mate.
    int wanted = line.depth;
    const int magnitude = std::abs(line.score);
    if (magnitude >= MATE_BOUND) wanted = std::max(wanted, MATE_SCORE - magnitude);
    int n = 0;
    bool from_table = false;
    while (n < MAX_PLY && pos.undo_count < UNDO_CAPACITY) {
        Move m = from_table ? 0 : line.pv[n];
        if (!m) {
            if (n >= wanted) break;
            from_table = true;
            m = tt_probe(e, 0).move;
        }
        // A table move may belong to another position of the same key, and
        // the search's own line, past a table hit, to an older search.
        if (!m || !is_legal_move(pos, m)) break;
        make_move(pos, m);
        out[n++] = m;
        if (pos.halfmove_count > 99 || repeats_earlier(pos)) break;
    }
    for (int i = 0; i < n; ++i) unmake_move(pos);
    return n;
}
