// Arbitrary bytes as the standard input of an xboard session, run by the
// command loop's own steps: commands, and the searches that think, ponder and
// analyse (each held to a few thousand nodes; lines arriving meanwhile are
// read by the search's polling).
#include <cstdint>
#include <cstdio>

#include "core/platform.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start_up();
    fuzz_silence_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 3 * INPUT_LINE_SIZE) return 0;
    fuzz_input_reset(data, size);
    Engine& e = engine;
    fuzz_engine_begin(e, PROTOCOL_XBOARD);
    game = XboardGame{};
    set_start_position(game.position);
    game.post = true;
    e.xboard_game = &game;
    if (xboard_open(e)) {
        for (bool go_on = true; go_on;) {
            go_on = xboard_step(e);
            check_position(game.position);
            check_position(e.position);
            FUZZ_REQUIRE(!e.searching);
        }
    }
    fuzz_engine_end(e);
    return 0;
}
