// The operating-system layer as the fuzz targets see it: standard input is
// the fuzzer's byte string, the clock is a counter, tables come from the
// heap with a ceiling, so every run of an input repeats exactly.
#pragma once

#include <cstddef>
#include <cstdint>

struct Engine;

// Makes data the whole of standard input and restarts the clock.
void fuzz_input_reset(const uint8_t* data, size_t size);
// The engine whose searches the polling keeps bounded (see input_pending).
void fuzz_bound_searches(Engine* e);
// The node limit every search is held to.
constexpr int32_t FUZZ_NODE_LIMIT = 3000;
// Tables larger than this are refused, as a system short of memory would.
constexpr size_t FUZZ_TABLE_CEILING = size_t(4) << 20;
// Sends standard output to /dev/null (the handlers print a lot).
void fuzz_silence_output();

// The start-up tables as the engine builds them, with keys drawn from fixed
// clock readings so that every run of an input repeats exactly.
void fuzz_start_up();
// A live engine of the given protocol with 1 MB tables, its searches bounded.
void fuzz_engine_begin(Engine& e, int protocol);
// Releases the engine's tables and lifts the bound.
void fuzz_engine_end(Engine& e);
