#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays the committed corpus of
# each, then fuzzes each target for the given number of seconds (default 30)
# on a scratch copy of its corpus. Exits non-zero when any input crashes,
# trips a sanitizer, breaks an invariant or runs into the time-out.
#
#   scripts/fuzz.sh [seconds] [target...]
#   FUZZ_BUILD_DIR   build directory (default build-fuzz)
#   FUZZ_ARTIFACTS   where failing inputs are kept (default <build>/artifacts)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_fen fuzz_move_text fuzz_uci fuzz_xboard)

build=${FUZZ_BUILD_DIR:-build-fuzz}
artifacts=${FUZZ_ARTIFACTS:-$build/artifacts}
mkdir -p "$artifacts"

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_FUZZ=ON -DTAVIK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  binary="$build/tests/fuzz/$target"
  corpus="tests/fuzz/corpus/$target"
  echo "== $target: corpus replay"
  if ! "$binary" -runs=0 -timeout=20 -artifact_prefix="$artifacts/$target-" "$corpus"; then
    status=1
    continue
  fi
  echo "== $target: ${seconds} s of fuzzing"
  scratch=$(mktemp -d)
  cp "$corpus"/* "$scratch"/
  # Mutations stay below 8 KB (the replay above ran the long-line seeds whole).
  # The protocol targets mutate with every command word of their protocol.
  dict=()
  [ -f "tests/fuzz/dict/$target.dict" ] && dict=(-dict="tests/fuzz/dict/$target.dict")
  if ! "$binary" "${dict[@]}" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$scratch" 2>"$scratch.log"; then
    tail -n 60 "$scratch.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|DONE" "$scratch.log" || true
  fi
  rm -rf "$scratch" "$scratch.log"
done
[ $status -eq 0 ] && echo "== fuzzing found nothing" || echo "== fuzzing failed; inputs in $artifacts"
exit $status
