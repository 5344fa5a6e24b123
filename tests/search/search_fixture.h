// A silent engine for search tests: small tables, a FEN position, the search
// state reset and a search requested, as the protocols leave it before "go".
#pragma once

#include <cstring>

#include "board/fen.h"
#include "engine/tables.h"
#include "eval/eval.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "search/search.h"
#include "search/tt.h"

inline Engine& test_engine() {
    static Engine e;
    return e;
}

// Resets the shared engine to a fresh silent one on the given position.
inline Engine& fresh_engine(const char* fen) {
    Engine& e = test_engine();
    free_tt(e);
    free_eval_cache(e);
    free_pawn_cache(e);
    std::memset(static_cast<void*>(&e), 0, sizeof(Engine));
    e.protocol = PROTOCOL_NONE;
    e.multipv = 1;
    e.info_depth = 1;
    e.move_overhead = DEFAULT_MOVE_OVERHEAD_MS;
    resize_tt(e, 1);
    resize_eval_cache(e, 1);
    resize_pawn_cache(e, 1);
    int version = 0;
    parse_fen(e.position, fen, version);
    reset_search_state(e);
    e.stop_search = false;
    return e;
}

// The root list of frame 0 at the start of the move store, as search_root sets it.
inline void init_root_list(Engine& e) { movelist_init(e.ply_frames[0].moves, e.move_store, e.position); }

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
