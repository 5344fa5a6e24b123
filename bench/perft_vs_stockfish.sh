#!/bin/sh
# Runs perft of the start position (depth 6) and of kiwipete (depth 5) with
# tavik and with stockfish, side by side, and prints both times and the ratio.
# Both count the last ply without making its moves. Times are wall-clock
# times of the whole process (start-up included) for both programs; tavik's
# own "# Time" figure is shown beside it.
#
# usage: bench/perft_vs_stockfish.sh <tavik binary> [stockfish binary]
set -eu

TAVIK=${1:?usage: $0 <tavik binary> [stockfish binary]}
STOCKFISH=${2:-/usr/games/stockfish}
[ -x "$TAVIK" ] || { echo "not executable: $TAVIK" >&2; exit 1; }
[ -x "$STOCKFISH" ] || { echo "not executable: $STOCKFISH (apt-get install stockfish)" >&2; exit 1; }

now_ns() { date +%s%N; }

# run <name> <position command> <depth>
run() {
    name=$1 position=$2 depth=$3
    start=$(now_ns)
    tavik_out=$(printf 'uci\n%s\nperft %s\nquit\n' "$position" "$depth" | "$TAVIK")
    tavik_ms=$(( ($(now_ns) - start) / 1000000 ))
    tavik_nodes=$(printf '%s\n' "$tavik_out" | sed -n 's/^# Nodes: \([0-9]*\).*/\1/p')
    tavik_own=$(printf '%s\n' "$tavik_out" | sed -n 's/^# Time: \([0-9]*\) ms.*/\1/p')
    [ -n "$tavik_nodes" ] || { echo "$TAVIK printed no '# Nodes:' line" >&2; exit 1; }

    start=$(now_ns)
    sf_out=$(printf '%s\ngo perft %s\nquit\n' "$position" "$depth" | "$STOCKFISH")
    sf_ms=$(( ($(now_ns) - start) / 1000000 ))
    sf_nodes=$(printf '%s\n' "$sf_out" | sed -n 's/^Nodes searched: \([0-9]*\).*/\1/p')

    [ "$tavik_nodes" = "$sf_nodes" ] || echo "$name: NODE COUNTS DIFFER: tavik $tavik_nodes, stockfish $sf_nodes"
    awk -v n="$name" -v d="$depth" -v nodes="$tavik_nodes" -v t="$tavik_ms" -v own="$tavik_own" -v s="$sf_ms" 'BEGIN {
        if (t < 1) t = 1; if (s < 1) s = 1;
        printf "%-9s depth %d, %d nodes\n", n, d, nodes;
        printf "  tavik     %6d ms %8.1f M nodes/s   (own timing %s ms)\n", t, nodes / t / 1000, own;
        printf "  stockfish %6d ms %8.1f M nodes/s\n", s, nodes / s / 1000;
        printf "  ratio stockfish time / tavik time = %.2f\n", s / t;
    }'
}

run startpos "position startpos" 6
run kiwipete "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 5
