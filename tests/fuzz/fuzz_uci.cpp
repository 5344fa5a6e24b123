// Arbitrary bytes as the standard input of a UCI session, run by the command
// loop's own steps, searches included (held to a few thousand nodes), with the
// lines that arrive during a search read by the search's own polling.
#include <cstdint>

#include "core/platform.h"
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
    fuzz_start_up();
    fuzz_silence_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 3 * INPUT_LINE_SIZE) return 0;
    fuzz_input_reset(data, size);
    Engine& e = engine;
    fuzz_engine_begin(e, PROTOCOL_UCI);
    for (;;) {
        const ReadStatus status = read_line(e.input.reader, e.input.line, INPUT_LINE_SIZE);
        if (status == ReadStatus::Eof) break;
        e.input.line_too_long = status == ReadStatus::TooLong;
        const bool go_on = uci_execute_line(e);
        check_position(e.position);
        FUZZ_REQUIRE(e.stop_search && !e.searching);
        if (!go_on) break;
    }
    fuzz_engine_end(e);
    return 0;
}
