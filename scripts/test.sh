#!/usr/bin/env bash
# The whole test suite: installs what is needed, builds, runs every test,
# checks the sources with clang-tidy, then builds and runs the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j "$(nproc)")
bash scripts/tidy.sh build

bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DX27350_SANITIZE=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
