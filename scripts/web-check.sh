#!/usr/bin/env bash
# The WebAssembly build and its tests in real Chromium: installs Debian's
# emscripten, node-acorn and chromium when missing, the page's npm packages
# from the lock file, builds build-web/dist and runs web/test. The engine
# tests compare transcripts with the native build (TAVIK_NATIVE, default
# build/tavik, built here when missing). Screenshots go to
# build-web/test-output/, outside the deployed folder.
set -euo pipefail
cd "$(dirname "$0")/.."

if command -v apt-get >/dev/null 2>&1; then
  need=()
  command -v emcc >/dev/null 2>&1 || need+=(emscripten)
  [ -f /usr/share/nodejs/acorn/package.json ] || need+=(node-acorn)
  command -v chromium >/dev/null 2>&1 || need+=(chromium)
  command -v npm >/dev/null 2>&1 || need+=(nodejs npm)
  if [ "${#need[@]}" -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  fi
fi

# The engine tests compare the worker with the native engine: build it
# when no other one is named and there is none yet.
if [ -z "${TAVIK_NATIVE:-}" ] && [ ! -x build/tavik ]; then
  echo "== building the native engine for the comparisons (build/tavik)"
  cmake -S . -B build >/dev/null && cmake --build build -j 4 --target tavik >/dev/null
fi

(cd web && npm ci --no-audit --no-fund --loglevel=error)
scripts/build-web.sh
cd web && npm test
