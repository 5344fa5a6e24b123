// Syzygy probes under the guard: the win/draw/loss probe of the search and
// the ranking of the root moves. The tables are loaded by syzygy_files.
#include "engine/syzygy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(TAVIK_SYZYGY)

#include <tbprobe.h>

#include "engine/syzygy_files.h"
#include "engine/syzygy_guard.h"

namespace {

// Was a position since the last capture or pawn move on the board before?
bool repeated_since_zeroing(const Position& pos) {
    const int span = pos.halfmove_count < pos.undo_count ? pos.halfmove_count : pos.undo_count;
    uint64_t keys[UNDO_CAPACITY + 1];
    int n = 0;
    keys[n++] = pos.hash_key;
    for (int i = 1; i <= span; ++i) keys[n++] = pos.undo_stack[pos.undo_count - i].hash_key;
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; j += 2)
            if (keys[i] == keys[j]) return true;
    return false;
}

// The root result a rank stands for; bound is the lowest rank of a win.
int wdl_of_rank(int rank, int bound) {
    if (rank >= bound) return WDL_WIN;
    if (rank > 0) return WDL_CURSED_WIN;
    if (rank == 0) return WDL_DRAW;
    if (rank > -bound) return WDL_BLESSED_LOSS;
    return WDL_LOSS;
}


}  // namespace

int syzygy_largest() { return syzygy_tables.largest; }

int syzygy_probe_wdl(const Position& pos) {
    if (!syzygy_tables.largest || pos.castling_info || pos.halfmove_count) return SYZYGY_FAILED;
    const Bitboards b = bitboards_of(pos);
    const unsigned r = guarded([&] {
        return tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                            b.white_to_move);
    });
    if (r == SYZYGY_FAULT) return SYZYGY_FAULT;
    if (r == TB_RESULT_FAILED) return SYZYGY_FAILED;
    return int(r) - 2;
}

int syzygy_filter_root(Position& pos, bool rule50, MoveList& list, SyzygyRoot& out) {
    if (!syzygy_tables.largest || pos.castling_info) return SYZYGY_FAILED;
    const Bitboards b = bitboards_of(pos);
    const unsigned rule50_count = unsigned(pos.halfmove_count > 100 ? 100 : pos.halfmove_count);
    const bool repeated = repeated_since_zeroing(pos);
    TbRootMoves ranked;
    bool dtz = true;
    unsigned ok = guarded([&] {
        return unsigned(tb_probe_root_dtz(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                          rule50_count, 0, b.ep, b.white_to_move, repeated, rule50, &ranked));
    });
    if (ok == 0) {
        dtz = false;
        ok = guarded([&] {
            return unsigned(tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
                                              b.pawns, rule50_count, 0, b.ep, b.white_to_move, rule50, &ranked));
        });
    }
    if (ok == SYZYGY_FAULT) return SYZYGY_FAULT;
    if (ok == 0) return SYZYGY_FAILED;

    // Each move's rank; a move the library did not rank fails the whole probe.
    int ranks[MAX_MOVES];
    const int count = int(list.end - list.begin);
    int best = -2147483647;
    for (int i = 0; i < count; ++i) {
        const Move m = list.begin[i].move;
        const TbRootMove* found = nullptr;
        for (unsigned j = 0; j < ranked.size && !found; ++j) {
            const TbMove t = ranked.moves[j].move;
            if (names_move(m, TB_MOVE_FROM(t), TB_MOVE_TO(t), TB_MOVE_PROMOTES(t))) found = &ranked.moves[j];
        }
        if (!found) return SYZYGY_FAILED;
        ranks[i] = found->tbRank;
        if (ranks[i] > best) best = ranks[i];
    }
    if (count == 0) return SYZYGY_FAILED;

    // Ranks: 1000 for a win within the 50-move rule, 900 and up for any
    // further win the rule does not count, and the mirror images for losses.
    const int bound = rule50 ? 900 : 1;
    out.wdl = wdl_of_rank(best, bound);
    out.dtz = dtz;

    // Wins all rank alike while the rule leaves room. Among them only the
    // moves nearest to the next zeroing move stay: the evaluation knows
    // little of these endings and would wander until the rule's count left
    // the nearest move alone, and a distance that shrinks every move cannot
    // repeat a position.
    if (dtz && out.wdl == WDL_WIN) {
        unsigned results[TB_MAX_MOVES];
        const unsigned r = guarded([&] {
            return tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                                 rule50_count, 0, b.ep, b.white_to_move, results);
        });
        if (r == SYZYGY_FAULT) return SYZYGY_FAULT;
        int distance[MAX_MOVES];
        int nearest = 2147483647;
        bool complete = r != TB_RESULT_FAILED;
        for (int i = 0; i < count && complete; ++i) {
            if (ranks[i] != best) continue;
            const Move m = list.begin[i].move;
            distance[i] = -1;
            for (int j = 0; j < TB_MAX_MOVES && results[j] != TB_RESULT_FAILED; ++j) {
                if (names_move(m, TB_GET_FROM(results[j]), TB_GET_TO(results[j]), TB_GET_PROMOTES(results[j]))) {
                    distance[i] = int(TB_GET_DTZ(results[j]));
                    break;
                }
            }
            complete = distance[i] >= 0;
            if (complete) nearest = std::min(nearest, distance[i]);
        }
        if (complete)
            for (int i = 0; i < count; ++i)
                if (ranks[i] == best && distance[i] != nearest) --ranks[i];
    }

    MoveEntry* kept = list.begin;
    for (int i = 0; i < count; ++i)
        if (ranks[i] == best) *kept++ = list.begin[i];
    list.end = kept;
    list.count = int(kept - list.begin);

    // A decisive result is a table win one ply away. A cursed win scores
    // 1 to 49 centipawns, more as the rank nears a real win (the win needs
    // fewer moves beyond the rule's count), a blessed loss the mirror image.
    out.score = out.wdl == WDL_WIN         ? TB_WIN_SCORE - 1
                : out.wdl == WDL_LOSS      ? 1 - TB_WIN_SCORE
                : out.wdl == WDL_CURSED_WIN ? std::max(3, best - 800) / 2
                : out.wdl == WDL_BLESSED_LOSS ? std::min(-3, best + 800) / 2
                                              : 0;
    return 0;
}

#else  // no probing library: no tables, every probe fails

SyzygyLoad syzygy_load(const char* path) {
    SyzygyLoad r{};
    r.ok = !path[0] || std::strcmp(path, "<empty>") == 0;
    r.not_found = !r.ok;
    std::snprintf(r.message, sizeof r.message, "%s",
                  r.ok ? "Syzygy tablebases: none" : "Error: this build has no Syzygy tablebase support");
    return r;
}

int syzygy_largest() { return 0; }

int syzygy_probe_wdl(const Position&) { return SYZYGY_FAILED; }

int syzygy_filter_root(Position&, bool, MoveList&, SyzygyRoot&) { return SYZYGY_FAILED; }

#endif
