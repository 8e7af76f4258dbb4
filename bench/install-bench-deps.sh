#!/usr/bin/env bash
# Installs what the import benchmark (bench/run_import_bench.sh) needs on top of
# scripts/install-deps.sh: GNU time, pandas for the system Python, Node.js with
# npm, and the DuckDB Node package into bench/duckdb/node_modules.
# Not part of the test suite or CI.
#   bash bench/install-bench-deps.sh
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(time python3 python3-pandas)
# A Node.js that already brings npm (some installs ship both in one package)
# is kept; otherwise Debian's nodejs and npm are installed.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

bash ../scripts/install-deps.sh "${PACKAGES[@]}"

# The DuckDB package at the version pinned in package-lock.json.
cd duckdb
if [ ! -d node_modules/@duckdb/node-api ]; then
  if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi
fi
