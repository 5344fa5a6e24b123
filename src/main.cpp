// Program entry: builds the start-up tables in their fixed order, makes the
// streams unbuffered and lets the first input line choose the protocol. On
// the command line "bench [depth]", "--help" and "--version" run and exit;
// without arguments the engine waits for its interface.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bitboard.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/version.h"
#include "core/zobrist.h"
#include "engine/tables.h"
#include "eval/nnue.h"
#include "protocol/debug/datagen.h"
#include "protocol/debug/debug.h"
#include "protocol/uci/uci.h"
#include "protocol/xboard/xboard.h"
#include "search/search.h"

namespace {

void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: tavik [bench [DEPTH] | datagen FIRST COUNT NODES [--classic] | --help | --version]\n"
                 "Without arguments %s is a chess engine for UCI and xboard interfaces: the first\n"
                 "line on standard input (\"uci\" or \"xboard\") chooses the protocol.\n"
                 "  bench [DEPTH]  search the built-in positions to DEPTH (default %d) and print\n"
                 "                 the node count and the speed\n"
                 "  datagen FIRST COUNT NODES [--classic]\n"
                 "                 play the self-play games of seeds FIRST .. FIRST+COUNT-1 at\n"
                 "                 NODES nodes a move, with the network or the classic evaluation;\n"
                 "                 print their quiet positions as lines \"FEN | score | result\"\n"
                 "                 (White's view), the totals on stderr\n"
                 "  --help         print this help\n"
                 "  --version      print the name and version\n",
                 ENGINE_NAME, BENCH_DEFAULT_DEPTH);
}

// The bench of the debug commands, from the default tables, then the exit.
int run_bench(const char* depth) {
    Engine e;
    engine_init(e, PROTOCOL_NONE);
    allocate_tables(e);
    char line[64];
    std::snprintf(line, sizeof line, "%s", depth ? depth : "");
    Tokenizer args = tokenize(line);
    debug_command(e, "bench", args);
    free_tables(e);
    return 0;
}

// Self-play games for training data on standard output, the totals and
// the time taken on standard error.
int run_datagen(const char* first, const char* count, const char* nodes, bool classic) {
    char* end = nullptr;
    const unsigned long long first_index = std::strtoull(first, &end, 10);
    const bool first_ok = *first >= '0' && *first <= '9' && *end == 0;
    const unsigned long long games = std::strtoull(count, &end, 10);
    const bool count_ok = *count >= '0' && *count <= '9' && *end == 0;
    const int node_count = parse_int(nodes);
    if (!first_ok || !count_ok || node_count < 1) {
        std::fprintf(stderr, "tavik: datagen needs a first seed, a game count and a node count of at least 1\n");
        return 1;
    }
    Engine e;
    engine_init(e, PROTOCOL_NONE);
    e.nnue_enabled = !classic;
    allocate_tables(e);
    const int32_t start = now_ms();
    const DatagenTotals t = generate_games(e, first_index, games, node_count, stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "tavik: %llu games (+%llu =%llu -%llu), %llu positions, %d ms\n",
                 (unsigned long long)t.games, (unsigned long long)t.white_wins, (unsigned long long)t.draws,
                 (unsigned long long)t.black_wins, (unsigned long long)t.positions, now_ms() - start);
    free_tables(e);
    return 0;
}

// The command-line arguments: 0 or 1 as the exit status, or -1 when there
// are none and the engine should wait for its interface.
int run_arguments(int argc, char** argv) {
    if (argc < 2) return -1;
    const char* word = argv[1];
    if (std::strcmp(word, "--version") == 0 && argc == 2) {
        std::printf("%s %s\n", ENGINE_NAME, ENGINE_VERSION);
        return 0;
    }
    if ((std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) && argc == 2) {
        print_usage(stdout);
        return 0;
    }
    if (std::strcmp(word, "bench") == 0 && argc <= 3) {
        if (argc == 2 || parse_int(argv[2]) >= 1) return run_bench(argc == 3 ? argv[2] : nullptr);
        std::fprintf(stderr, "tavik: bench needs a depth of at least 1\n");
        return 1;
    }
    if (std::strcmp(word, "datagen") == 0 && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "--classic") == 0)))
        return run_datagen(argv[2], argv[3], argv[4], argc == 6);
    std::fprintf(stderr, "tavik: unknown arguments\n");
    print_usage(stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the keys, which are drawn from the generator. TAVIK_SEED, which
    // repeats a run exactly, fixes the keys too: a level's blind spots and
    // judgement are drawn from the keys of the positions it meets.
    if (const char* seed = std::getenv("TAVIK_SEED")) {
        const unsigned long long n = std::strtoull(seed, nullptr, 10);
        seed_random_with(int32_t(n), int32_t(n >> 32));
    } else {
        seed_random();
    }
    init_attack_tables();
    init_zobrist_keys();
    init_reduction_tables();
    nnue_init();
    set_unbuffered_streams();
    if (int status = run_arguments(argc, argv); status >= 0) return status;

#ifndef __EMSCRIPTEN__
    // The engine speaks first, as engines do: some interfaces send their
    // first command only once they have read a line from the engine. No
    // protocol takes this line for a command of its own.
    std::printf("%s %s by %s\n", ENGINE_NAME, ENGINE_VERSION, ENGINE_AUTHOR);
#endif
    // Only the first nine characters decide; the rest of a longer line is
    // left for the command loop as the start of its first line.
    char first[10] = {};
    if (!read_first_line(first, 9)) return 0;
    bool plain = std::strncmp(first, "uci", 3) == 0 || std::strncmp(first, "xboard", 6) == 0;
    set_plain_protocol(plain);
    if (std::strncmp(first, "uci", 3) == 0) uci_loop();
    if (std::strncmp(first, "xboard", 6) == 0) xboard_loop(true);
    if (std::strncmp(first, "cuci", 4) == 0) uci_loop();
    if (std::strncmp(first, "cxboard", 7) == 0) xboard_loop(false);
    return 0;
}
