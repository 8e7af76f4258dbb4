#!/bin/sh
# Lays out a program folder with the demo sample next to this script (three
# days of one-minute SCADA files in data/, the CSV variable list and the
# settings of settings.txt) and imports it into a CSV output file; no
# database needed. The import's activity goes to standard output, and the
# script exits with the import's status.
#   import-demo.sh PROGRAM_FOLDER
# The batch front end is $X27350_CLI, or x27350-cli on the PATH.
set -eu
[ $# -eq 1 ] || { echo "usage: import-demo.sh PROGRAM_FOLDER" >&2; exit 2; }
sample=$(cd "$(dirname "$0")" && pwd)
cli=${X27350_CLI:-x27350-cli}
mkdir -p "$1/scada" "$1/archive" "$1/output"
home=$(cd "$1" && pwd)
cp "$sample"/data/*.csv "$home/scada/"
cp "$sample/variables.csv" "$home/"

# One KEY=VALUE a line; {HOME} stands for the program folder.
set --
while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in '' | '#'*) continue ;; esac
    value=""
    while :; do
        case "$line" in
        *'{HOME}'*)
            value="$value${line%%\{HOME\}*}$home"
            line=${line#*\{HOME\}}
            ;;
        *) break ;;
        esac
    done
    set -- "$@" "$value$line"
done <"$sample/settings.txt"
"$cli" --home "$home" config "$@" >/dev/null

exec "$cli" --home "$home" import --from "2024-03-04 00:00" --to "2024-03-07 00:00"
