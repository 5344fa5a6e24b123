#!/bin/sh
# The calibration of the playing levels (UCI_Elo), as doc/levels.md's table has it.
#
# From 1400 up each level X plays stockfish 15.1 (Debian's, UCI_LimitStrength
# with UCI_Elo X, one thread) at 60+0.6, the control its scale was calibrated
# at. Below, where stockfish does not go, 1000 and 1200 are anchored against
# stockfish at 1350, its lowest, at 60+0.6 (a 350-point gap should score
# about 12 %, a 150-point gap about 30 %), and each step below 1000 plays
# the level 200 points lower against the level above it at 10+0.1, which
# should score about 24 %. Openings: the match tool's openings/standard.epd,
# colours alternating. Each run also keeps the match's protocol log, and
# Tavik runs with TAVIK_SEED fixed, so that bench/level_quality.mjs can play
# every move again to the level's own search.
#
# usage: bench/calibrate_levels.sh MATCH_DIR TAVIK [RUN...]
#   MATCH_DIR  a writable copy of the match tool with "npm ci" done in it
#   TAVIK      the engine binary (e.g. build/tavik)
#   RUN        sf:X (level X against stockfish X), anchor:X (level X against
#              stockfish at 1350) or step:X (X-200 against X); default: every
#              run of the table
# Environment: GAMES (80), CONCURRENCY (8), OUT (calibration/), STOCKFISH,
# TAVIK_SEED (1).
set -eu

[ $# -ge 2 ] || { sed -n 2,22p "$0"; exit 2; }
match=$(cd "$1" && pwd)
tavik=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
games=${GAMES:-80}
concurrency=${CONCURRENCY:-8}
out=${OUT:-calibration}
stockfish=${STOCKFISH:-/usr/games/stockfish}
TAVIK_SEED=${TAVIK_SEED:-1}
export TAVIK_SEED
mkdir -p "$out"
out=$(cd "$out" && pwd)
top=$(printf 'uci\nquit\n' | "$tavik" | sed -n 's/^option name UCI_Elo .* max \([0-9]*\)$/\1/p')
[ $# -gt 0 ] || set -- anchor:1000 anchor:1200 sf:1400 sf:1700 sf:2050 "sf:$top" step:1000 step:800 step:700

level() {  # name elo: an --engine declaration of Tavik at that level
    echo "--engine name=$1 cmd=$tavik proto=uci option.UCI_LimitStrength=true option.UCI_Elo=$2"
}

for run in "$@"; do
    x=${run#*:}
    case $run in
        sf:*)
            name=tavik$x-sf$x tc=60+0.6
            engines="$(level "Tavik-$x" "$x") --engine name=SF-$x cmd=$stockfish proto=uci
                option.UCI_LimitStrength=true option.UCI_Elo=$x option.Threads=1" ;;
        anchor:*)
            name=tavik$x-sf1350 tc=60+0.6
            engines="$(level "Tavik-$x" "$x") --engine name=SF-1350 cmd=$stockfish proto=uci
                option.UCI_LimitStrength=true option.UCI_Elo=1350 option.Threads=1" ;;
        step:*)
            low=$((x - 200))
            [ "$low" -ge 500 ] || low=500
            name=tavik$low-tavik$x tc=10+0.1
            engines="$(level "Tavik-$low" "$low") $(level "Tavik-$x" "$x")" ;;
        *) echo "unknown run $run" >&2; exit 2 ;;
    esac
    # shellcheck disable=SC2086  # the declarations are words on purpose
    (cd "$match" && node match.js $engines --openings openings/standard.epd --games "$games" --tc "$tc" \
        --concurrency "$concurrency" --quiet --pgn "$out/$name.pgn" --summary-json "$out/$name.json" --protocol-log "$out/$name.log") |
        grep -E '^(Match|Score|Elo difference)'
done
