#!/usr/bin/env bash
# A Velm sandbox on this machine, to try the collector's database path:
# starts a private PostgreSQL server (loopback only, a free port) with the
# Velm test database and its sample facilities WTP1 and WTP2, whose variables
# are linked to collector 101 and read the demo SCADA files of
# samples/demo/data. Prints the configuration lines that point a program
# folder at it.
#
#   bash scripts/sandbox.sh [start] [--hours N] [--home PROGRAM_FOLDER]
#   bash scripts/sandbox.sh stop
#   bash scripts/sandbox.sh psql [DATABASE]      # look inside (ZEPROOT, WTP1, WTP2)
#
# The server stops by itself after --hours (default 8). With --home and a
# built x27350-cli (build/), the settings are applied to that folder at once.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
state="${TMPDIR:-/tmp}/x27350-sandbox-$(id -u).env"

cmd="start"
case "${1:-}" in start|stop|psql) cmd="$1"; shift ;; esac

case "$cmd" in
  stop)
    bash scripts/velm-testdb.sh stop --state "$state"
    echo "Sandbox stopped."
    exit 0
    ;;
  psql)
    exec bash scripts/velm-testdb.sh psql --state "$state" "$@"
    ;;
esac

hours=8
home=""
while [ $# -gt 0 ]; do
  case "$1" in
    --hours) hours="$2"; shift 2 ;;
    --home) home="$2"; shift 2 ;;
    *) echo "sandbox: unknown argument $1" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
bash scripts/velm-testdb.sh start --state "$state" --sample --hours "$hours"
# shellcheck disable=SC1090
. "$state"

# The same path the collector takes: the ODBC driver manager and driver.
odbc="DRIVER={$VELM_DRIVER};SERVER=$VELM_HOST;PORT=$VELM_PORT;DATABASE=ZEPROOT;UID=$VELM_USER;PWD=$VELM_PASSWORD"
if ! printf 'select name from y5_server where interface_id = 101\n' | isql -b -k "$odbc" >/dev/null 2>&1; then
  echo "sandbox: the server runs but does not answer through ODBC" >&2
  exit 1
fi

settings=(
  'KORVANVELM\KORVANVELM_CONNECTION_DBTYPE=2'
  "KORVANVELM\\KORVANVELM_CONNECTION_PROVIDER=$VELM_DRIVER"
  "KORVANVELM\\KORVANVELM_CONNECTION_DATASOURCE=$VELM_HOST"
  "KORVANVELM\\KORVANVELM_CONNECTION_CUSTOMIZATIONS=Port=$VELM_PORT"
  'KORVANVELM\Y5_SERVER_INTERFACE_ID=101'
  'CSV\CSV_INPUT=NO'
  'CSV\CSV_OUTPUT=NO'
  "X27350\\SOURCE_DATA_PATH=$repo/samples/demo/data"
  'X27350\DATA\TIME_COL=2'
  'X27350\ARCHIVE=FALSE'
  'X27350\REMOVE_SOURCEFILE=FALSE'
)

echo
echo "Velm sandbox on $VELM_HOST:$VELM_PORT (facilities: $VELM_FACILITIES; collector 101)."
echo "It stops by itself after $hours hour(s), or with: bash scripts/sandbox.sh stop"
echo
echo "Point a program folder at it:"
echo
printf "x27350-cli --home PROGRAM_FOLDER config"
for s in "${settings[@]}"; do printf " \\\\\n  '%s'" "$s"; done
printf "\n\n"
echo "The collector logs on as $VELM_USER with its built-in password; a password file"
echo "tzpo.pzt in the program folder or its parent would replace it."
echo
echo "Super user for the protected import (OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT=YES):"
echo "user ADMIN, password sandbox (in the window's login; or x27350-cli import --velm-user ADMIN"
echo "--velm-password-file FILE, the file's first line being the password)."

if [ -n "$home" ]; then
  cli="$repo/build/x27350-cli"
  if [ -x "$cli" ]; then
    mkdir -p "$home"
    "$cli" --home "$home" config "${settings[@]}" >/dev/null
    echo
    echo "Applied to $home."
  else
    echo
    echo "build/x27350-cli is not built (bash scripts/build.sh build); nothing applied to $home."
  fi
fi
