#!/usr/bin/env bash
# Checks the layering of src/ from its #include lines: every folder includes
# only itself and the folders below it, in the order
#
#   core < board < moves < eval < engine < search < protocol/* < main.cpp
#
# Inside protocol/, uci and xboard are two separate loops that never include
# each other; both may include protocol/debug (the debug commands that run
# under either), and debug includes neither. An include of a folder not in
# the list is refused too, so that a new folder has to be placed first.
# Prints every offending line and exits 1 when there is one.
#
#   scripts/check-layers.sh [source root, default src]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-src}

# The rank of a folder (a path below src/); empty when it has none.
rank_of() {
  case "$1" in
    core) echo 0 ;; board) echo 1 ;; moves) echo 2 ;; eval) echo 3 ;;
    engine) echo 4 ;; search) echo 5 ;;
    protocol/debug) echo 6 ;; protocol/uci | protocol/xboard) echo 7 ;;
    main.cpp) echo 8 ;;
  esac
}

# The folder of a path below src/: protocol/<name> inside protocol, else the
# first component (a file directly in src/ is its own "folder").
folder_of() {
  case "$1" in
    protocol/*/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "$1" ;;
  esac
}

status=0
while IFS= read -r file; do
  from=$(folder_of "${file#"$root"/}")
  from_rank=$(rank_of "$from")
  if [[ -z "$from_rank" ]]; then
    echo "$file: folder $from has no place in the layer order"
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    to=$(folder_of "$target")
    to_rank=$(rank_of "$to")
    if [[ -z "$to_rank" ]]; then
      echo "$file:$line: includes $target, a folder with no place in the layer order"
      status=1
    elif [[ "$to" != "$from" && "$to_rank" -ge "$from_rank" ]]; then
      echo "$file:$line: $from includes $target, which is not below it"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/')
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((status == 0)); then echo "layers: every include of $root/ points down"; fi
exit $status
