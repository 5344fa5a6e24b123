// Speed of move generation, leaf counting, make/unmake, exchange evaluation
// and perft on a few standard positions.
#include <benchmark/benchmark.h>

#include "board/fen.h"
#include "core/bitboard.h"
#include "core/zobrist.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "moves/see.h"

namespace {

// Times the move code with Google Benchmark. A benchmark takes a position index as its first
// argument, has setup() load that FEN into one shared Position before the timed loop starts, and
// labels its result with the same index, so FENS and NAMES must stay in step. The loops measure
// repeated work on an unchanged position, and DoNotOptimize keeps the compiler from dropping
// results that nothing else reads.
const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};
const char* const NAMES[] = {"start", "kiwipete", "middlegame", "endgame"};

// The library may call a benchmark function several times, so a static flag keeps the table set-up
// to the first call, while the FEN is parsed again on each one. The returned reference is to the
// same static object every time.
Position& setup(int index) {
    static bool tables_ready = false;
    if (!tables_ready) {
        seed_random_with(1, 2);
        init_attack_tables();
        init_zobrist_keys();
        tables_ready = true;
    }
    static Position pos;
    int fen_version = 0;
    parse_fen(pos, FENS[index], fen_version);
    return pos;
}

void BM_GenerateMoves(benchmark::State& state) {
    Position& pos = setup(int(state.range(0)));
    MoveEntry storage[MAX_MOVES];
    int count = 0;
    // The list is set up afresh in each iteration, so movelist_init is part of the measured time.
    // The position does not change, so the count left by the last iteration holds for all of them.
    for (auto _ : state) {
        MoveList list;
        movelist_init(list, storage, pos);
        generate_moves(list);
        count = list.count;
        benchmark::DoNotOptimize(storage[0]);
    }
    state.SetLabel(NAMES[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_GenerateMoves)->DenseRange(0, 3);

void BM_GenerateCaptures(benchmark::State& state) {
    Position& pos = setup(int(state.range(0)));
    MoveEntry storage[MAX_MOVES];
    for (auto _ : state) {
        MoveList list;
        movelist_init(list, storage, pos);
        generate_captures(list);
        benchmark::DoNotOptimize(storage[0]);
    }
    state.SetLabel(NAMES[state.range(0)]);
}
BENCHMARK(BM_GenerateCaptures)->DenseRange(0, 3);

void BM_CountLegalMoves(benchmark::State& state) {
    Position& pos = setup(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(count_legal_moves(pos));
    state.SetLabel(NAMES[state.range(0)]);
}
BENCHMARK(BM_CountLegalMoves)->DenseRange(0, 3);

// One iteration makes and unmakes every legal move of the position.
void BM_MakeUnmake(benchmark::State& state) {
    Position& pos = setup(int(state.range(0)));
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    for (auto _ : state) {
        // The list was generated once for the starting position, so each move must be taken back
        // before the next is made.
        for (const MoveEntry* e = list.begin; e != list.end; ++e) {
            make_move(pos, e->move);
            unmake_move(pos);
        }
        benchmark::DoNotOptimize(pos.hash_key);
    }
    state.SetLabel(NAMES[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * list.count);
}
BENCHMARK(BM_MakeUnmake)->DenseRange(0, 3);

// Exchange values of every capture of the position.
void BM_See(benchmark::State& state) {
    Position& pos = setup(int(state.range(0)));
    MoveEntry storage[MAX_MOVES];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    // Generation stays outside the timing, but the filter is inside it. Castling moves are stored
    // as their right's bit, at most 8, so the first test drops them before captured_piece looks at
    // the move.
    for (auto _ : state)
        for (const MoveEntry* e = list.begin; e != list.end; ++e)
            if (e->move > 8 && captured_piece(e->move)) benchmark::DoNotOptimize(see(e->move, pos));
    state.SetLabel(NAMES[state.range(0)]);
}
BENCHMARK(BM_See)->Arg(1)->Arg(2);

// Perft of {position, depth}; the items are the leaves counted.
void BM_Perft(benchmark::State& state) {
    Position& pos = setup(int(state.range(0)));
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = perft(pos, int(state.range(1)));
        benchmark::DoNotOptimize(nodes);
    }
    state.SetLabel(NAMES[state.range(0)]);
    // Ten iterations from the start position at depth 5, with 4865609 leaves each, report 48656090
    // items.
    state.SetItemsProcessed(int64_t(state.iterations() * nodes));
}
BENCHMARK(BM_Perft)->Args({0, 5})->Args({0, 6})->Args({1, 4})->Args({1, 5})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
