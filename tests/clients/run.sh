#!/bin/sh
# Games in the real xboard GUI, headless under Xvfb: Tavik in xboard mode and,
# through polyglot, in UCI mode, as the first and as the second engine against
# Phalanx and against itself, in standard chess and Chess960, and with its own
# opening book (Debian's gnuchess-book). Fails when a
# game does not end for a chess reason (illegal move, Tavik's flag fall, false
# claim, dead engine, unfinished game), when Tavik answers a move with an
# error, when the GUI rejects one of its features, when an engine does not
# quit, or when a match does not finish.
#
# usage: tests/clients/run.sh [path/to/tavik]   (default: build/tavik)
# TAVIK_CLIENTS_KEEP=1 keeps the work directory (it is always kept on failure).
set -u

here=$(cd "$(dirname "$0")" && pwd)
tavik=${1:-$here/../../build/tavik}
case $tavik in /*) ;; *) tavik=$(pwd)/$tavik ;; esac
[ -x "$tavik" ] || { echo "clients: no engine binary at $tavik" >&2; exit 2; }

XBOARD=/usr/games/xboard
PHALANX=/usr/games/phalanx
POLYGLOT=/usr/games/polyglot
BOOK=/usr/share/games/gnuchess/book.bin
MATCH_TIMEOUT=150

# The clients are Debian packages; install the missing ones when we may.
need_install() {
    for f in "$XBOARD" "$PHALANX" "$POLYGLOT"; do [ -x "$f" ] || return 0; done
    [ -f "$BOOK" ] || return 0
    command -v Xvfb >/dev/null 2>&1 || return 0
    return 1
}
if need_install; then
    if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
        pkgs="xboard xvfb phalanx polyglot xauth gnuchess-book"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $pkgs >/dev/null ||
            { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $pkgs >/dev/null; }
    fi
    need_install && { echo "clients: xboard, Xvfb, phalanx, polyglot or gnuchess-book missing" >&2; exit 2; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavik-clients.XXXXXX")
xvfb_pid=
match_pid=
failures=0

cleanup() {
    [ -n "$match_pid" ] && kill -KILL "-$match_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ "$failures" -eq 0 ] && [ -z "${TAVIK_CLIENTS_KEEP:-}" ]; then
        rm -rf "$work"
    else
        echo "clients: logs kept in $work"
    fi
}
trap cleanup EXIT
trap 'failures=$((failures + 1)); exit 1' INT TERM HUP

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$work/display" ] || { failures=1; echo "clients: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The settings every match shares: no dialogs (nobody can click them), the
# GUI calls flags and checks result claims, a game longer than 100 moves is
# drawn so that a series stays short, and no move animation (the GUI's clock
# would charge it to the engine that moves next).
common="-mg 2 -tc 0:04 -inc 0.1 -saveSettingsOnExit false -popupExitMessage false
        -autoCallFlag true -testClaims true -adjudicateDrawMoves 100 -animateMoving false -debug"
adapter="$POLYGLOT -noini -ec \"%fcp\" -ed \"%fd\""

# series NAME TAVIK_SIDES XBOARD_ARGS...: plays one match and checks it.
# TAVIK_SIDES names the xboard debug-log channels that are Tavik ("first",
# "first|second").
series() {
    name=$1 sides=$2
    shift 2
    dir=$work/$name
    mkdir -p "$dir"
    echo "== $name"
    # timeout runs the GUI and its engines in a process group of their own,
    # so a stalled match is killed whole.
    (cd "$dir" && exec timeout -k 5 "$MATCH_TIMEOUT" "$XBOARD" $common \
        -sgf "$dir/games.pgn" -nameOfDebugFile "$dir/xboard.debug" "$@" \
        >"$dir/xboard.out" 2>&1) &
    match_pid=$!
    wait "$match_pid"
    status=$?
    bad=0
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "FAIL: the match did not finish within $MATCH_TIMEOUT s"
        bad=1
    elif [ "$status" -ne 0 ]; then
        echo "FAIL: xboard exited with status $status"
        bad=1
    fi
    # Whatever is left of the group (zombies aside: the GUI's sound player)
    # is an engine that did not quit.
    sleep 1
    left=$(ps -eo pgid=,stat=,pid=,args= | awk -v g="$match_pid" '$1 == g && $2 !~ /^Z/')
    if [ -n "$left" ]; then
        echo "FAIL: an engine was still running after the match"
        echo "$left"
        kill -KILL "-$match_pid" 2>/dev/null
        bad=1
    fi
    match_pid=
    grep -v -e '^aplay:' -e 'ALSA' "$dir/xboard.out"
    touch "$dir/games.pgn"
    awk -v expect=2 -v engine=Tavik -f "$here/check-pgn.awk" "$dir/games.pgn" || bad=1
    if grep -E "^[0-9]+ <($sides) *: *(Illegal move|Error|tellusererror)" "$dir/xboard.debug"; then
        echo "FAIL: Tavik reported an error (lines above, from $dir/xboard.debug)"
        bad=1
    fi
    # A telluser line is a dialog in front of the user: only reported.
    grep -E "^[0-9]+ <($sides) *: *telluser" "$dir/xboard.debug" |
        sed 's/^/warning: Tavik told the user: /'
    # The GUI turns down a feature it cannot parse or does not support; the
    # game may still run, but the engine then works without it.
    if grep -E "^[0-9]+ >($sides) *: *rejected" "$dir/xboard.debug"; then
        echo "FAIL: the GUI rejected a feature of Tavik (lines above)"
        bad=1
    fi
    if [ "$bad" -ne 0 ]; then
        failures=$((failures + 1))
        echo "---- $dir/games.pgn"
        cat "$dir/games.pgn"
        echo "---- end of the protocol log ($dir/xboard.debug)"
        tail -n 40 "$dir/xboard.debug"
    fi
}

# Phalanx, not Fairy-Max: the GUI sends "computer" and "result", and Debian's
# Fairy-Max 5.0b crashes on about half of the commands it does not know.
series xboard-vs-phalanx first \
    -fcp "$tavik" -scp "$PHALANX -b- -l-" -ponderNextMove true

series uci-vs-phalanx first \
    -fcp "$tavik" -fUCI -adapterCommand "$adapter" -scp "$PHALANX -b- -l-" -ponderNextMove false

# Tavik as the second engine: the GUI then checks the variant against the
# features of both engines, so a standard game needs "normal" among them.
series phalanx-vs-xboard second \
    -fcp "$PHALANX -b- -l-" -scp "$tavik" -ponderNextMove true

series phalanx-vs-uci second \
    -fcp "$PHALANX -b- -l-" -scp "$tavik" -sUCI -adapterCommand "$adapter" -ponderNextMove false

# chess960.fen: the king on g1 between rooks on f1 and h1 (castling short
# leaves it where it is), and on b1 next to the a1 rook (castling long moves
# it one square); one game each, the colours alternating.
series chess960-xboard-vs-uci 'first|second' \
    -variant fischerandom -lpf "$here/chess960.fen" -lpi -1 \
    -fcp "$tavik" -scp "$tavik" -sUCI -adapterCommand "$adapter" -ponderNextMove true

# Tavik's own book, switched on through the GUI's engine options: the moves
# out of the book must be legal in the GUI's game, and some must be played.
series book-xboard-vs-phalanx first \
    -fcp "$tavik" -firstOptions "OwnBook=1,BookFile=$BOOK" -scp "$PHALANX -b- -l-" -ponderNextMove true
if ! grep -qE "^[0-9]+ <first *: *# book move " "$work/book-xboard-vs-phalanx/xboard.debug"; then
    echo "FAIL: Tavik played no book move (from $work/book-xboard-vs-phalanx/xboard.debug)"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "clients: $failures series failed"
    exit 1
fi
echo "clients: all series passed"
