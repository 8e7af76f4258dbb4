#!/usr/bin/env bash
# Builds the program and runs it on a fresh program folder: the default
# configuration file and a session log are created there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

home="${1:-$(mktemp -d /tmp/x27350-demo-XXXXXX)}"
mkdir -p "$home"
./build/x27350-cli --home "$home" config 'OPTIONS\LOG_VERBOSITY=2' >/dev/null
./build/x27350-cli --home "$home" config
echo
echo "Program folder:     $home"
echo "Configuration file: $home/x27350.xml"
echo "Session logs:       $home/log/"
