#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of src/,
# with the compile commands of a configured build folder; fails on any finding.
#   bash scripts/tidy.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
if ! command -v clang-tidy >/dev/null; then
  echo "clang-tidy is not installed (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi
[ -f "$dir/compile_commands.json" ] || { echo "no $dir/compile_commands.json: build first" >&2; exit 1; }
# GCC-only warning options in the compile commands mean nothing to clang.
find src -name '*.cpp' -print0 | sort -z |
  xargs -0 -P "$(nproc)" -n 8 clang-tidy -p "$dir" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null
echo "clang-tidy: no findings"
