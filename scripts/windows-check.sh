#!/usr/bin/env bash
# Cross-compiles the Windows console build to build-windows/tavik.exe with
# mingw-w64 and runs transcripts of it under wine, fed through an anonymous
# Windows pipe as a Windows interface feeds it. Exits non-zero on a failure.
#
# Needs: cmake, g++-mingw-w64-x86-64, wine (Debian: apt-get install -y
# g++-mingw-w64-x86-64 wine64). No display is needed.
# Usage: scripts/windows-check.sh [--build-only]
# WINDOWS_CMAKE_OPTIONS: extra cmake options (e.g. -DTAVIK_ARCH=x86-64); the
# build defaults to x86-64-v2 with link-time optimisation, as on Linux.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
build_only=0
[[ "${1:-}" == "--build-only" ]] && build_only=1

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF ${WINDOWS_CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
cxx=$(sed -n 's/^TAVIK_MINGW_CXX:FILEPATH=//p' "$build/CMakeCache.txt")
"$cxx" -O2 -static -Wall -Wextra "$root/scripts/wine-pipe-relay.cpp" -o "$build/wine-pipe-relay.exe"
echo "built $build/tavik.exe"
((build_only)) && exit 0

wine=$(command -v wine || command -v wine64 || true)
[[ -n "$wine" ]] || { echo "wine not found (use --build-only to skip the transcripts)"; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$build/wineprefix"
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true
cd "$build"

failures=0
banner="Tavik 0.9.2.2 RX by Ansel Trevane"
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# Runs the engine on the '>' lines of a case, CRLF-ended when the case says
# '# crlf', and closes its input after the last; at a '> !wait REGEX' line it
# reads the output until a line matches the regex whole before it sends
# more; '> !raw TEXT' sends half a line. Prints the whole output without carriage returns; returns the
# engine's exit status.
converse() {
    local script="$1" end=$'\n' line got output=""
    grep -qx '# crlf' <<<"$script" && end=$'\r\n'
    trap '' PIPE
    coproc ENGINE { timeout 300 "$wine" wine-pipe-relay.exe tavik.exe 2>/dev/null; }
    local to=${ENGINE[1]} from=${ENGINE[0]} pid=$ENGINE_PID
    while IFS= read -r line; do
        case "$line" in
            "> !wait "*)
                while IFS= read -r got <&"$from"; do
                    got=${got%$'\r'}
                    output+="$got"$'\n'
                    [[ "$got" =~ ^(${line#> !wait })$ ]] && break
                done ;;
            "> !raw "*) printf '%s' "${line#> !raw }" >&"$to" ;;
            ">") printf '%s' "$end" >&"$to" ;;
            "> "*) printf '%s%s' "${line#> }" "$end" >&"$to" ;;
        esac
    done <<<"$script"
    exec {to}>&-
    output+=$(tr -d '\r' <&"$from")
    local status=0
    wait "$pid" || status=$?
    printf '%s' "$output"
    return "$status"
}

# True when the output line matches one expectation line ('< exact' or '~ regex').
line_matches() {
    local want="$1" got="$2"
    case "$want" in
        "< "*) [[ "$got" == "${want#< }" ]] ;;
        "<") [[ -z "$got" ]] ;;
        "~ "*) [[ "$got" =~ ^(${want#~ })$ ]] ;;
        *) return 1 ;;
    esac
}

# Runs one case in the .e2e notation: '> input' ('> !wait regex' waits for
# an output line), '< exact output line',
# '~ regex line', '...' any lines (first match after it wins), '= status'.
run_case() {
    local name="$1" script="$2"
    local want_status=0 status=0 out
    want_status=$(sed -n 's/^= //p' <<<"$script")
    want_status=${want_status:-0}
    out=$(converse "$script") || status=$?
    local -a got want
    mapfile -t got <<<"$out"
    [[ -z "$out" ]] && got=()
    # The engine announces itself first; the expectations cover the rest.
    if [[ "${got[0]:-}" != "$banner" ]]; then
        fail "$name" "expected the announcement '$banner' first, got '${got[0]:-<end of output>}'"
        return
    fi
    got=("${got[@]:1}")
    mapfile -t want < <(grep -E '^(< |<$|~ |\.\.\.$)' <<<"$script" || true)
    local i=0 skip=0 w
    for w in "${want[@]}"; do
        if [[ "$w" == "..." ]]; then
            skip=1
            continue
        fi
        while ((skip && i < ${#got[@]})) && ! line_matches "$w" "${got[i]}"; do i=$((i + 1)); done
        if ((i >= ${#got[@]})) || ! line_matches "$w" "${got[i]}"; then
            fail "$name" "expected '$w' at output line $((i + 1)), got '${got[i]:-<end of output>}'"
            printf '%s\n' "$out" | sed 's/^/    | /' | head -60
            return
        fi
        i=$((i + 1))
        skip=0
    done
    if ((!skip && i < ${#got[@]})); then
        fail "$name" "unexpected output line $((i + 1)): '${got[i]}'"
        return
    fi
    if [[ "$status" != "$want_status" ]]; then
        fail "$name" "exit status $status, expected $want_status"
        return
    fi
    echo "ok   $name"
}

run_case "uci identification and isready" '
> uci
> isready
> quit
< id name Tavik 0.9.2.2 RX
< id author Ansel Trevane
~ option name Hash type spin .*
...
< option name Info_Depth type spin default 1 min 1 max 64
< option name SyzygyPath type string default <empty>
< option name SyzygyProbeDepth type spin default 1 min 1 max 100
< option name Syzygy50MoveRule type check default true
< option name SyzygyProbeLimit type spin default 7 min 0 max 7
< option name Move Overhead type spin default 30 min 0 max 5000
< option name OwnBook type check default false
< option name BookFile type string default <empty>
< option name UCI_LimitStrength type check default false
< option name UCI_Elo type spin default 2150 min 500 max 2150
< option name Use NNUE type check default true
< option name EvalFile type string default <internal>
< uciok
< readyok'

run_case "CRLF line ends and a long first line" '
# crlf
> ucinewgame
> isready
> quit
< id name Tavik 0.9.2.2 RX
...
< uciok
< readyok'

run_case "no protocol word: exit after the announcement" '
> hello
> uci
= 0'

run_case "go depth 4 after moves, input closed during the search" '
> uci
> position startpos moves e2e4 e7e5
> go depth 4
...
~ bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?'

run_case "go infinite ends on stop, one best move" '
> uci
> go infinite
> !wait info score .*
> stop
> isready
> quit
...
~ bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder \S+)?
< readyok'

run_case "cuci through a pipe: stop still reaches the search" '
> cuci
> go infinite
> !wait info score .*
> stop
> isready
> quit
< id name Tavik 0.9.2.2 RX
...
~ bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder \S+)?
< readyok'

run_case "half a line sent during a search does not hold it up" '
> uci
> go movetime 300
> !raw isre
> !wait bestmove .*
> ady
> quit
< id name Tavik 0.9.2.2 RX
...
~ bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder \S+)?
< readyok'

run_case "xboard features and ping" '
> xboard
> protover 2
> ping 3
> quit
< feature done=0
< feature ping=1
...
< feature option="Debug -check 0"
< feature option="MultiPV -spin 1 1 10"
< feature option="Move_Overhead -spin 30 0 5000"
< feature option="SyzygyProbeDepth -spin 1 1 100"
< feature option="Syzygy50MoveRule -check 1"
< feature option="SyzygyProbeLimit -spin 7 0 7"
< feature option="OwnBook -check 0"
< feature option="BookFile -file "
< feature option="Limit_Strength -check 0"
< feature option="Elo -spin 2150 500 2150"
< feature option="Use_NNUE -check 1"
< feature option="EvalFile -file <internal>"
< feature done=1
< pong 3'

# The input stays open and silent while the engine thinks: the search must
# find nothing pending and finish on its own (a pending test that wrongly
# reports input would block it inside the read until the next line).
check_open_input() {
    local name="open input, nothing sent: go depth 5 finishes" line seen=0
    coproc ENGINE { "$wine" wine-pipe-relay.exe tavik.exe 2>/dev/null; }
    printf 'uci\nposition startpos\ngo depth 5\n' >&"${ENGINE[1]}"
    while IFS= read -r -t 120 line <&"${ENGINE[0]}"; do
        [[ "${line%$'\r'}" == bestmove* ]] && { seen=1; break; }
    done
    printf 'isready\n' >&"${ENGINE[1]}"
    IFS= read -r -t 120 line <&"${ENGINE[0]}" || line=""
    printf 'quit\n' >&"${ENGINE[1]}"
    exec {ENGINE[1]}>&-
    wait "$ENGINE_PID" || true
    if ((!seen)); then
        fail "$name" "no bestmove while the input stayed open"
    elif [[ "${line%$'\r'}" != "readyok" ]]; then
        fail "$name" "expected readyok after the best move, got '${line%$'\r'}'"
    else
        echo "ok   $name"
    fi
}
check_open_input

# Standard input a console: under a pseudo-terminal wine gives the program a
# console, whose key events the pending test counts. Each line is typed only
# after the engine showed it got that far, since the first pending test of a
# plain protocol empties the console's type-ahead.
check_console() {
    local word="$1" name="console input after $1: stop reaches the search" line text
    coproc CONSOLE { script -qfc "'$wine' tavik.exe" /dev/null 2>&1; }
    local pid=$CONSOLE_PID
    # Reads screen output until the text (spaces and escapes removed) shows
    # $1; gives up after $2 seconds (default 120) without a new line.
    await() {
        while IFS= read -r -t "${2:-120}" line <&"${CONSOLE[0]}"; do
            text=$(sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/[[:space:]]//g' <<<"$line")
            [[ "$text" == *"$1"* ]] && return 0
        done
        return 1
    }
    # The console drops what is typed while wine is still setting it up, so the
    # first word is typed again until it is answered (a repeat that does get
    # through later is an unknown command to the loop and changes nothing).
    local ok=0 tries
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        printf '%s\r' "$word" >&"${CONSOLE[1]}"
        await uciok 5 && { ok=1; break; }
    done
    ((ok)) && printf 'go infinite\r' >&"${CONSOLE[1]}" && { await currmovenumber2currmove || ok=0; }
    ((ok)) && printf 'stop\r' >&"${CONSOLE[1]}" && { await bestmove || ok=0; }
    ((ok)) && printf 'isready\r' >&"${CONSOLE[1]}" && { await readyok || ok=0; }
    printf 'quit\r' >&"${CONSOLE[1]}" 2>/dev/null || true
    local waited=0
    while kill -0 "$pid" 2>/dev/null && ((waited++ < 30)); do sleep 1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ((ok)); then echo "ok   $name"; else fail "$name" "the engine's console output stopped short"; fi
}
if command -v script >/dev/null; then
    check_console uci
    check_console cuci
else
    echo "skip console checks: the script command (util-linux) is missing"
fi

if ((failures)); then
    echo "$failures Windows transcript check(s) failed"
    exit 1
fi
echo "all Windows transcript checks passed"
