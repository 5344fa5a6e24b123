// Debug commands for a person at a console: the board, the legal moves, the
// hash entries of the position, perft, the static evaluation and a bench.
// They act only while the engine is idle; every line begins with "#".
#include "protocol/debug/debug.h"

#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/print.h"
#include "core/platform.h"
#include "engine/tables.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

using ull = unsigned long long;

constexpr const char* DEBUG_WORDS[] = {"printposition", "legalmoves", "printhash", "perft", "eval", "bench"};

// Openings, middlegames, endgames, positions in check or with en passant,
// and Chess960 positions with file-letter castling.
constexpr const char* BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/ppp1pppp/5n2/3p4/3P1B2/5N2/PPP1PPPP/RN1QKB1R b KQkq - 3 3",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 1 7",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 6 11",
    "r2q1rk1/pp2ppbp/2p2np1/6B1/3PP1b1/Q1P2N2/P4PPP/3RKB1R b K - 0 13",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 14",
    "3r1rk1/p1q2pbp/1pn1p1p1/2p5/2P1P3/2N1BP2/PP1Q2PP/2R2RK1 w - - 0 18",
    "r1bqr1k1/pp1nbppp/2p2n2/3p2B1/3P4/2NBPN2/PPQ2PPP/R3K2R w KQ - 6 9",
    "r1bqk2r/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQkq - 2 7",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "2kr3r/pp1q1ppp/2n1bn2/2bpp3/4P3/2NP1N2/PPPBBPPP/R2QK2R w KQ - 0 9",
    "8/pp3p1k/2p2q1p/3r1P2/5R2/7P/P1P1QP2/7K b - - 2 30",
    "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/4k3/4p3/8/8/4P3/4K3/8 w - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "6k1/pp3ppp/8/8/8/8/PP3PPP/6K1 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "4k3/8/8/3PK3/8/r7/8/7R w - - 0 1",
    "8/8/2k5/8/8/8/3K1Q2/8 w - - 0 1",
    "8/8/3k4/8/8/3K4/8/2BN4 w - - 0 1",
    "8/8/8/8/4k3/8/8/R3K3 w Q - 0 1",
    "8/P6k/8/8/8/8/p7/2K5 w - - 0 1",
    "8/8/8/8/8/5k2/6p1/6K1 w - - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
    "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9",
    "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9",
};

// Speed of a count over a time; 0 when no time could be measured.
ull nodes_per_second(ull nodes, int32_t ms) { return ms > 0 ? nodes * 1000 / ull(ms) : 0; }

// The closing time and speed line of perft and bench.
void print_time(ull nodes, int32_t ms) { std::printf("# Time: %d ms, NPS: %llu\n", ms, nodes_per_second(nodes, ms)); }

// The legal moves of the engine's position in generation order, framed.
void legal_moves(Engine& e) {
    MoveList list;
    movelist_init(list, e.move_store, e.position);
    generate_moves(list);
    std::printf("# ------------\n# ");
    for (const MoveEntry* entry = list.begin; entry != list.end; ++entry) {
        print_move(stdout, entry->move, e.position, FEN_STANDARD);
        std::printf("\n# ");
    }
    std::printf("------------\n");
}

// The slots of the position's bucket that hold this very position.
void print_hash(const Engine& e) {
    std::printf("# Transposition table:\n");
    if (!e.tt_entries) return;
    const uint64_t key = e.position.hash_key;
    const TTBucket& bucket = e.tt_entries[key & e.tt_mask];
    for (const TTEntry& slot : bucket.slot) {
        if (slot.key != key) continue;
        const uint64_t d = slot.data;
        std::printf("# Flag = %d Depth = %d Seq. = %d Value = %d Move = ", slot_flag(d), slot_depth(d),
                    int(slot_seq(d)), slot_value(d));
        print_move(stdout, slot_move(d), e.position, e.fen_version);
        std::printf("\n");
    }
}

// Leaf counts below each root move, then their sum and the speed.
void perft_command(Engine& e, Tokenizer& args) {
    const int depth = parse_int(next_token(args));
    if (depth < 1) {
        std::printf("# perft needs a depth of at least 1\n");
        return;
    }
    const int32_t start = now_ms();
    MoveList list;
    movelist_init(list, e.move_store, e.position);
    generate_moves(list);
    ull total = 0;
    for (const MoveEntry* entry = list.begin; entry != list.end; ++entry) {
        make_move(e.position, entry->move);
        const ull count = depth == 1 ? 1 : perft(e.position, depth - 1);
        unmake_move(e.position);
        total += count;
        std::printf("# ");
        print_move(stdout, entry->move, e.position, e.fen_version);
        std::printf(": %llu\n", count);
    }
    std::printf("# Nodes: %llu\n", total);
    print_time(total, now_ms() - start);
}

// Fixed-depth searches of the built-in positions from cleared tables, with
// nothing printed; the position, limits and options are restored after.
// The searches read no input: what arrives meanwhile waits for the loop.
void bench(Engine& e, Tokenizer& args) {
    const char* given = next_token(args);
    const int depth = given ? parse_int(given) : BENCH_DEFAULT_DEPTH;
    if (depth < 1) {
        std::printf("# bench needs a depth of at least 1\n");
        return;
    }
    const Position saved_position = e.position;
    const SearchLimits saved_limits = e.limits;
    const int32_t saved_fen_version = e.fen_version, saved_multipv = e.multipv;
    const bool saved_debug = e.debug;
    const SearchOutput saved_output = e.output;

    e.output = SearchOutput{};  // silent, and reading no input: what arrives waits for the loop
    e.debug = false;
    e.multipv = 1;
    ull total = 0;
    int32_t elapsed = 0;  // searching only, not the clearing of the tables
    for (const char* fen : BENCH_POSITIONS) {
        int fen_version = FEN_STANDARD;
        if (!parse_fen(e.position, fen, fen_version)) continue;
        e.fen_version = fen_version;
        clear_tables(e);
        reset_search_state(e);
        e.limits = SearchLimits{};
        e.limits.depth = depth;
        e.stop_search = false;
        const int32_t start = now_ms();
        search_root(e);
        elapsed += now_ms() - start;
        total += e.stats.nodes;
    }

    clear_tables(e);
    e.output = saved_output;
    reset_search_state(e);
    e.position = saved_position;
    e.limits = saved_limits;
    e.fen_version = saved_fen_version;
    e.multipv = saved_multipv;
    e.debug = saved_debug;
    std::printf("# Nodes: %llu\n", total);
    print_time(total, elapsed);
}

}  // namespace

// Whether word is one of the debug command names.
bool is_debug_command(const char* word) {
    for (const char* name : DEBUG_WORDS)
        if (std::strcmp(word, name) == 0) return true;
    return false;
}

// Runs the debug command word with the rest of its line; false for any
// other word and whenever a search is requested or running.
bool debug_command(Engine& e, const char* word, Tokenizer& args, const Position* game) {
    if (!e.stop_search || e.searching) return false;
    if (!is_debug_command(word)) return false;
    // Under xboard the official game is the position the person means; the
    // engine's own copy is only refreshed when a search starts.
    if (game) e.position = *game;
    if (std::strcmp(word, "printposition") == 0) {
        print_board(stdout, e.position);
    } else if (std::strcmp(word, "legalmoves") == 0) {
        legal_moves(e);
    } else if (std::strcmp(word, "printhash") == 0) {
        print_hash(e);
    } else if (std::strcmp(word, "perft") == 0) {
        perft_command(e, args);
    } else if (std::strcmp(word, "eval") == 0) {
        e.use_nnue = engine_uses_nnue(e);
        std::printf("# Eval: %d\n", evaluate(e, -MATE_SCORE, MATE_SCORE));
    } else if (std::strcmp(word, "bench") == 0) {
        bench(e, args);
    } else {
        return false;
    }
    return true;
}
