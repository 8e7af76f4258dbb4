#!/usr/bin/env bash
# The main job on the embedded default, no database: installs what is needed,
# builds, lays out a fresh program folder with the bundled sample (three days
# of one-minute SCADA files and a CSV variable list), runs one import into a
# CSV output file and shows where the output and the session log are.
#   bash scripts/demo.sh [PROGRAM_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

home="${1:-$(mktemp -d /tmp/x27350-demo-XXXXXX)}"
mkdir -p "$home"
# The same steps as the installed package's examples/import-demo.sh.
X27350_CLI="$repo/build/x27350-cli" sh samples/demo/import-demo.sh "$home" >"$home/import.txt"
status=$?
tail -n 15 "$home/import.txt"

out="$(ls -t "$home"/output/*.csv | head -n 1)"
log="$(ls -t "$home"/log/*.log | head -n 1)"
echo
echo "First lines of the output file:"
head -n 6 "$out"
echo
echo "Program folder: $home"
echo "Output file:    $out ($(($(wc -l <"$out") - 1)) values)"
echo "Session log:    $log"
echo "Activity:       $home/import.txt"
exit $status
