#!/usr/bin/env bash
# The own book in play: Tavik against itself from the start position, both
# sides with Debian's gnuchess book, engine A under UCI and engine B under
# xboard; then bench/book-variety.py counts the opening lines of the first 6
# plies and the book moves, and the match reports any illegal move.
#   bench/book-match.sh TAVIK [GAMES] [TC]      (default 200 games at 1+0.01)
# Needs node and npm; the match harness is copied to build/book-match.
set -euo pipefail
tavik=$(realpath "$1")
games=${2:-200}
tc=${3:-1+0.01}
book=/usr/share/games/gnuchess/book.bin
here=$(cd "$(dirname "$0")" && pwd)
work=$here/../build/book-match
if [ ! -d "$work/node_modules" ]; then
  rm -rf "$work" && cp -r "$here/../../shared/tools/match" "$work"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$work"
node match.js --engine name=Tavik-UCI "cmd=$tavik" proto=uci option.OwnBook=true "option.BookFile=$book" \
  --engine name=Tavik-xboard "cmd=$tavik" proto=xboard option.OwnBook=1 "option.BookFile=$book" \
  --games "$games" --tc "$tc" --concurrency 4 --quiet --pgn out/book.pgn --protocol-log out/book.log
python3 "$here/book-variety.py" out/book.pgn out/book.log 6
