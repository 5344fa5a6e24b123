// Arbitrary bytes as the standard input of a UCI session, run by the command
// loop's own steps, searches included (held to a few thousand nodes), with the
// lines that arrive during a search read by the search's own polling.
#include <cstdint>

#include "core/bitboard.h"
#include "core/platform.h"
#include "core/zobrist.h"
#include "eval/eval.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "protocol/uci/uci.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

Engine engine;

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
        const bool go_on = uci_execute_line(e);
        check_position(e.position);
        FUZZ_REQUIRE(e.stop_search && !e.searching);
        if (!go_on) break;
    }
    fuzz_bound_searches(nullptr);
    free_tt(e);
    free_eval_cache(e);
    free_pawn_cache(e);
    return 0;
}
