#!/usr/bin/env bash
# Builds the libFuzzer targets of the data-file parsing with clang and runs
# each for a while: fuzz.sh [SECONDS_PER_TARGET] (default 120).
# Needs clang and libclang-rt-14-dev (Debian); not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DX27350_FUZZ=ON -DX27350_SANITIZE=ON -DX27350_WERROR=OFF >/dev/null
targets=(ParseCsvFuzz WideLineFuzz NarrowLineFuzz DecodeFuzz)
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  cp -n fuzz/corpus/* "$corpus/" 2>/dev/null || true
  echo "== $t (${seconds}s)"
  "./build-fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus"
done
