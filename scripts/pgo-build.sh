#!/usr/bin/env bash
# Profile-guided build: builds an instrumented engine, trains it on `bench`
# and on perft together (the search and the last-ply counter are hot in
# different places; a profile of one alone slows the other), then rebuilds
# with the profile into <build>/tavik and checks that both builds count the
# same bench nodes. Extra arguments go to cmake (e.g. -DTAVIK_NATIVE=ON).
#
#   scripts/pgo-build.sh [cmake options...]
#   PGO_BUILD_DIR   build directory (default build-pgo)
#   PGO_JOBS        parallel compile jobs (default 6)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PGO_BUILD_DIR:-$root/build-pgo}
jobs=${PGO_JOBS:-6}
profile="$build/pgo-profile"

bench_nodes() { printf 'uci\nbench\nquit\n' | "$1" | sed -n 's/^# Nodes: //p'; }

# Training input: the bench positions with the network (full strength) and
# with the classic evaluation (the levels), then perft of positions with
# castling, en passant, promotions, checks and a Chess960 start.
train() {
    printf 'uci\nbench\nsetoption name Use NNUE value false\nbench\nquit\n' | "$1" >/dev/null
    printf '%s\n' \
        'uci' \
        'position startpos' 'perft 6' \
        'position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1' 'perft 5' \
        'position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1' 'perft 6' \
        'position fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1' 'perft 5' \
        'setoption name UCI_Chess960 value true' \
        'position fen rkbrnbnq/pppppppp/8/8/8/8/PPPPPPPP/RKBRNBNQ w DAda - 0 1' 'perft 5' \
        'quit' | "$1" >/dev/null
}

# The same build directory for both steps: the profile files are named after
# the object files, so the optimised build must compile at the same paths.
rm -rf "$profile"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_PGO=generate \
    -DTAVIK_PGO_DIR="$profile" "$@" >/dev/null
cmake --build "$build" -j "$jobs" --target tavik
echo "training the instrumented build"
train "$build/tavik"
trained=$(bench_nodes "$build/tavik")

cmake -S "$root" -B "$build" -DTAVIK_PGO=use "$@" >/dev/null
cmake --build "$build" -j "$jobs" --target tavik
optimised=$(bench_nodes "$build/tavik")
if [[ "$optimised" != "$trained" ]]; then
    echo "bench nodes differ: instrumented $trained, optimised $optimised" >&2
    exit 1
fi
echo "built $build/tavik (bench nodes $optimised)"
