#!/usr/bin/env bash
# Renders the main window and the dialogs of the interactive program, filled
# from the bundled sample, into PNG files (no display needed).
#   bash scripts/screenshots.sh [OUTPUT_FOLDER]    (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
out="${1:-build/screenshots}"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/tests/screenshots "$out"
ls -1 "$out"/*.png
