#!/bin/sh
# Self-play data in parallel: GAMES games from seed FIRST on, split into PROCS
# runs of `tavik datagen` with consecutive seed ranges, each writing
# OUTDIR/part-K.txt (and its totals and time to OUTDIR/log-K.log).
#   train/datagen.sh ENGINE OUTDIR FIRST GAMES PROCS NODES [ENGINE OPTIONS...]
# ENGINE OPTIONS are passed after the seeds (e.g. --classic).
set -eu
if [ $# -lt 6 ]; then
    echo "usage: $0 ENGINE OUTDIR FIRST GAMES PROCS NODES [OPTIONS...]" >&2
    exit 2
fi
engine=$1 outdir=$2 first=$3 games=$4 procs=$5 nodes=$6
shift 6
mkdir -p "$outdir"
per=$(( (games + procs - 1) / procs ))
k=0
while [ $k -lt "$procs" ]; do
    start=$(( first + k * per ))
    count=$(( games - k * per < per ? games - k * per : per ))
    if [ "$count" -gt 0 ]; then
        "$engine" datagen "$start" "$count" "$nodes" "$@" > "$outdir/part-$k.txt" 2> "$outdir/log-$k.log" &
    fi
    k=$(( k + 1 ))
done
wait
cat "$outdir"/log-*.log
