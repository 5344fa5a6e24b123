// Arbitrary bytes as the standard input of a UCI session: the lines run
// through uci_handle_line the way the command loop runs them, searches
// included (held to a few thousand nodes), with the lines that arrive
// during a search read by the search's own polling.
#include <cstdint>

#include "core/bitboard.h"
#include "core/platform.h"
#include "core/zobrist.h"
#include "eval/eval.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "moves/movegen.h"
#include "protocol/uci/uci.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

Engine engine;
Position root_before;
MoveEntry storage[MAX_MOVES];

bool legal_in(Position& pos, Move m) {
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    for (const MoveEntry* entry = list.begin; entry != list.end; ++entry)
        if (entry->move == m) return true;
    return false;
}

// One search as the loop runs it; false when the input ended during it
// (the loop would then quit).
bool search(Engine& e) {
    if (e.limits.nodes <= 0 || e.limits.nodes > FUZZ_NODE_LIMIT) e.limits.nodes = FUZZ_NODE_LIMIT;
    root_before = e.position;
    e.searching = true;
    const bool searched = search_root(e);
    e.searching = false;
    FUZZ_REQUIRE(same_position(e.position, root_before));
    if (searched) FUZZ_REQUIRE(legal_in(e.position, e.best_move));
    reset_search_state(e);
    return !e.input_closed;
}

// The line in input_line, the search it asks for, then the commands held
// back meanwhile, in arrival order.
bool execute_line(Engine& e) {
    uci_handle_line(e);
    for (;;) {
        if (!e.stop_search) {
            if (!search(e)) return false;
            continue;
        }
        if (e.deferred_count == 0) return true;
        std::memcpy(e.input_line, e.deferred_lines[0], INPUT_LINE_SIZE);
        --e.deferred_count;
        std::memmove(e.deferred_lines[0], e.deferred_lines[1], size_t(e.deferred_count) * INPUT_LINE_SIZE);
        uci_handle_line(e);
    }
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
    engine_init(e, PROTOCOL_UCI);
    e.tt_size_mb = e.eval_cache_mb = e.pawn_cache_mb = 1;
    allocate_tables(e);
    fuzz_bound_searches(&e);
    for (;;) {
        const ReadStatus status = read_line(e.input_line, INPUT_LINE_SIZE);
        if (status == ReadStatus::Eof) break;
        e.line_too_long = status == ReadStatus::TooLong;
        if (!execute_line(e)) break;
        check_position(e.position);
        FUZZ_REQUIRE(e.stop_search && !e.searching);
    }
    fuzz_bound_searches(nullptr);
    free_tt(e);
    free_eval_cache(e);
    free_pawn_cache(e);
    return 0;
}
