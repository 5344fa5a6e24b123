// Arbitrary bytes as the standard input of an xboard session: the lines run
// through xboard_handle_line the way the command loop runs them, and the
// game modes think, ponder and analyse as the loop makes them (each search
// held to a few thousand nodes; lines arriving meanwhile are read by the
// search's polling).
#include <cstdint>
#include <cstdio>

#include "core/bitboard.h"
#include "core/platform.h"
#include "core/zobrist.h"
#include "eval/eval.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "moves/makemove.h"
#include "protocol/uci/uci.h"
#include "protocol/xboard/xboard.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

Engine engine;
XboardGame game;
Position root_before;

// Reads and runs one command; false at the end of input (the loop quits).
bool read_command(Engine& e) {
    const ReadStatus status = read_line(e.input_line, INPUT_LINE_SIZE - 1);
    if (status == ReadStatus::Eof) return false;
    e.line_too_long = status == ReadStatus::TooLong;
    xboard_handle_line(e);
    return true;
}

// One search on the engine's copy of the game, followed by the table sizes
// asked for meanwhile; false when the input ended during it.
bool run_search(Engine& e, bool& searched) {
    XboardGame& g = *e.xboard_game;
    if (e.limits.nodes <= 0 || e.limits.nodes > FUZZ_NODE_LIMIT) e.limits.nodes = FUZZ_NODE_LIMIT;
    root_before = e.position;
    e.searching = true;
    searched = search_root(e);
    e.searching = false;
    FUZZ_REQUIRE(same_position(e.position, root_before));
    e.stop_search = true;
    e.pondering = false;
    if (g.pending_tt_mb || g.pending_eval_cache_mb || g.pending_pawn_cache_mb) {
        resize_tables(e, g.pending_tt_mb, g.pending_eval_cache_mb, g.pending_pawn_cache_mb);
        g.pending_tt_mb = g.pending_eval_cache_mb = g.pending_pawn_cache_mb = 0;
    }
    return !e.input_closed;
}

bool think(Engine& e) {
    XboardGame& g = *e.xboard_game;
    e.position = g.position;
    e.pondering = false;
    e.stop_search = false;
    e.limits.infinite = false;
    g.discard_result = false;
    limits_from_clocks(e);
    bool searched;
    const bool go_on = run_search(e, searched);
    if (!searched) g.mode = XboardMode::Idle;
    return go_on;
}

bool ponder(Engine& e) {
    XboardGame& g = *e.xboard_game;
    g.search_current = true;
    e.position = g.position;
    make_move(e.position, g.expected_move);
    g.discard_result = false;
    e.pondering = true;
    e.stop_search = false;
    e.limits.infinite = false;
    std::printf("Hint: %s\n", g.hint);
    limits_from_clocks(e);
    bool searched;
    const bool go_on = run_search(e, searched);
    if (!searched) g.mode = XboardMode::Idle;
    return go_on;
}

bool analyze(Engine& e) {
    XboardGame& g = *e.xboard_game;
    g.search_current = true;
    e.position = g.position;
    e.limits.infinite = true;
    e.pondering = false;
    e.stop_search = false;
    g.discard_result = false;
    bool searched;
    return run_search(e, searched);
}

// One turn of the loop: the pending pong, then what the mode asks for.
bool step(Engine& e) {
    XboardGame& g = *e.xboard_game;
    if (g.pending_ping) {
        std::printf("pong %d\n", g.pending_ping);
        g.pending_ping = 0;
    }
    switch (g.mode) {
        case XboardMode::Idle: return read_command(e);
        case XboardMode::Thinking: return think(e);
        case XboardMode::Pondering: return g.search_current ? read_command(e) : ponder(e);
        case XboardMode::Analyzing: return g.search_current ? read_command(e) : analyze(e);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    seed_random_with(1, 2);
    init_attack_tables();
    init_zobrist_keys();
    init_reduction_tables();
    fuzz_silence_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 3 * INPUT_LINE_SIZE) return 0;
    fuzz_input_reset(data, size);
    Engine& e = engine;
    engine_init(e, PROTOCOL_XBOARD);
    e.tt_size_mb = e.eval_cache_mb = e.pawn_cache_mb = 1;
    resize_tt(e, e.tt_size_mb);
    resize_eval_cache(e, e.eval_cache_mb);
    resize_pawn_cache(e, e.pawn_cache_mb);
    game = XboardGame{};
    set_start_position(game.position);
    game.post = true;
    e.xboard_game = &game;
    fuzz_bound_searches(&e);
    if (read_command(e) && game.protover_seen) {
        while (step(e)) {
            check_position(game.position);
            FUZZ_REQUIRE(!e.searching);
        }
    }
    fuzz_bound_searches(nullptr);
    free_tt(e);
    free_eval_cache(e);
    free_pawn_cache(e);
    return 0;
}
