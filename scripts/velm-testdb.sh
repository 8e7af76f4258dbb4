#!/usr/bin/env bash
# A private PostgreSQL server that hosts the Velm-compatible test database of
# db/: its own data folder under a temporary directory, listening on the
# loopback address only, on a free port. Used by the CTest fixture of the
# integration tests and by scripts/sandbox.sh.
#
#   velm-testdb.sh start --state FILE [--watch-pid PID | --watch-parent] [--hours N] [--sample]
#   velm-testdb.sh stop  --state FILE
#   velm-testdb.sh psql  --state FILE [DATABASE] [psql arguments...]
#
# start   initialises and starts the server, creates the role ZEPDBA, the root
#         database ZEPROOT, the facility template and (with --sample) the
#         sample facilities of db/sample/, and writes FILE: shell lines
#         KEY=VALUE (VELM_HOST, VELM_PORT, VELM_USER, VELM_PASSWORD,
#         VELM_DRIVER, VELM_DIR, ...) that tests and scripts read.
#         The server never outlives its owner: with --watch-pid it stops when
#         that process ends (--watch-parent: the process that ran this script,
#         e.g. ctest), and it always stops after --hours (default 4).
# stop    stops the server and removes its data folder and FILE.
#
# PostgreSQL refuses to run as root; when started by root the server runs as
# the unprivileged system user "postgres" (created by the Debian package).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
DB_DIR="$repo/db"
# The password of ZEPDBA: the collector's built-in default, so that a program
# folder without a password file reaches the test database.
VELM_PASSWORD_DEFAULT="kvelm"
DRIVER_NAME="PostgreSQL Unicode"

die() { echo "velm-testdb: $*" >&2; exit 1; }

pg_bindir() {
  local d
  d="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  [ -n "$d" ] && [ -x "$d/postgres" ] || die "PostgreSQL server binaries not found (install the postgresql package)"
  echo "$d"
}

# Runs a command as the server's user: "postgres" when we are root, else ourselves.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port_in_use() {
  local hex
  hex="$(printf '%04X' "$1")"
  # Any socket bound to the port (listening or not) on IPv4 or IPv6.
  awk -v p=":$hex" 'NR > 1 && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Registers the psqlODBC Unicode driver with unixODBC when the package did not.
register_driver() {
  if odbcinst -q -d -n "$DRIVER_NAME" >/dev/null 2>&1; then return 0; fi
  local lib
  lib="$(ls /usr/lib/*/odbc/psqlodbcw.so 2>/dev/null | head -n 1)"
  [ -n "$lib" ] || die "psqlODBC driver not found (install the odbc-postgresql package)"
  local tmpl
  tmpl="$(mktemp)"
  printf '[%s]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver=%s\n' "$DRIVER_NAME" "$lib" >"$tmpl"
  if [ "$(id -u)" -eq 0 ]; then
    odbcinst -i -d -f "$tmpl" >/dev/null
  else
    sudo odbcinst -i -d -f "$tmpl" >/dev/null
  fi
  rm -f "$tmpl"
}

parse_args() {
  STATE=""; WATCH_PID=""; HOURS=4; SAMPLE=0; REST=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --state) STATE="$2"; shift 2 ;;
      --watch-pid) WATCH_PID="$2"; shift 2 ;;
      --watch-parent) WATCH_PID="$PPID"; shift ;;
      --hours) HOURS="$2"; shift 2 ;;
      --sample) SAMPLE=1; shift ;;
      *) REST+=("$1"); shift ;;
    esac
  done
  [ -n "$STATE" ] || die "--state FILE is required"
  case "$HOURS" in ''|*[!0-9]*) die "--hours takes a whole number" ;; esac
}

load_state() {
  [ -f "$STATE" ] || die "no server state in $STATE"
  # shellcheck disable=SC1090
  . "$STATE"
}

psql_super() {
  # The superuser reaches the server through the private socket folder only.
  PGPASSWORD= "$BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$VELM_SOCKET_DIR" -p "$VELM_PORT" -U postgres "$@"
}

create_facility() {
  local name="$1"
  psql_super -d postgres -c "CREATE DATABASE \"$name\" TEMPLATE velm_facility_template OWNER \"ZEPDBA\""
}

do_start() {
  BIN="$(pg_bindir)"
  register_driver
  if [ -f "$STATE" ]; then
    # A server left behind by an earlier run of the same owner: stop it first.
    do_stop || true
  fi
  mkdir -p "$(dirname "$STATE")"
  local dir
  local base="${TMPDIR:-/tmp}"
  # The server's user must reach the data folder.
  if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$base" 2>/dev/null; then base=/tmp; fi
  dir="$(mktemp -d "$base/x27350-velm-XXXXXX")"
  chmod 0755 "$dir"
  mkdir -p "$dir/data" "$dir/socket"
  [ "$(id -u)" -ne 0 ] || chown -R postgres: "$dir"
  chmod 0700 "$dir/data" "$dir/socket"

  as_server_user "$BIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
  # The superuser only over the private socket; ZEPDBA over TCP with its password.
  cat >"$dir/data/pg_hba.conf" <<EOF
local all all trust
host all all 127.0.0.1/32 scram-sha-256
EOF
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir/data/pg_hba.conf"

  local port="" tries=0
  while [ $tries -lt 25 ]; do
    tries=$((tries + 1))
    local candidate=$((20000 + RANDOM % 40000))
    port_in_use "$candidate" && continue
    if as_server_user "$BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $candidate -c unix_socket_directories=$dir/socket -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60 -c shared_buffers=32MB" \
        start >/dev/null 2>&1; then
      port="$candidate"
      break
    fi
  done
  [ -n "$port" ] || { cat "$dir/server.log" >&2 || true; rm -rf "$dir"; die "the server did not start"; }

  VELM_DIR="$dir"; VELM_PORT="$port"; VELM_SOCKET_DIR="$dir/socket"
  cat >"$STATE" <<EOF
VELM_DIR='$dir'
VELM_HOST='127.0.0.1'
VELM_PORT='$port'
VELM_SOCKET_DIR='$dir/socket'
VELM_USER='ZEPDBA'
VELM_PASSWORD='$VELM_PASSWORD_DEFAULT'
VELM_DRIVER='$DRIVER_NAME'
VELM_FACILITIES=''
EOF

  # From here on the server must not be left running if anything fails.
  trap 'do_stop >/dev/null 2>&1 || true' ERR

  psql_super -d postgres -c "CREATE ROLE \"ZEPDBA\" LOGIN CREATEDB PASSWORD '$VELM_PASSWORD_DEFAULT'"
  psql_super -d postgres -c "CREATE DATABASE \"ZEPROOT\" OWNER \"ZEPDBA\""
  psql_super -d ZEPROOT -U ZEPDBA -f "$DB_DIR/root.sql" >/dev/null
  psql_super -d postgres -c "CREATE DATABASE velm_facility_template OWNER \"ZEPDBA\" IS_TEMPLATE true"
  psql_super -d velm_facility_template -U ZEPDBA -f "$DB_DIR/facility.sql" >/dev/null
  psql_super -d velm_facility_template -U ZEPDBA -f "$DB_DIR/procedures.sql" >/dev/null

  local facilities=""
  if [ "$SAMPLE" -eq 1 ]; then
    psql_super -d ZEPROOT -U ZEPDBA -f "$DB_DIR/sample/root.sql" >/dev/null
    local f name
    for f in "$DB_DIR"/sample/facility_*.sql; do
      name="$(basename "$f" .sql)"; name="${name#facility_}"
      create_facility "$name"
      psql_super -d "$name" -U ZEPDBA -f "$f" >/dev/null
      facilities="$facilities $name"
    done
  fi
  sed -i "s/^VELM_FACILITIES=.*/VELM_FACILITIES='${facilities# }'/" "$STATE"
  trap - ERR

  # The watchdog: stops the server when the owner ends or the time is up. It
  # holds none of our output streams, so whoever waits for them is not kept.
  local deadline=$(( $(date +%s) + HOURS * 3600 ))
  setsid bash -c '
    state="$1"; watch="$2"; deadline="$3"; script="$4"; dir="$5"
    owns() { [ -f "$state" ] && grep -qF "VELM_DIR='"'"'$dir'"'"'" "$state"; }
    while [ "$(date +%s)" -lt "$deadline" ]; do
      owns || exit 0
      if [ -n "$watch" ] && ! kill -0 "$watch" 2>/dev/null; then break; fi
      sleep 2
    done
    owns && bash "$script" stop --state "$state"
  ' velm-testdb-watch "$STATE" "$WATCH_PID" "$deadline" "$here/velm-testdb.sh" "$dir" \
    </dev/null >/dev/null 2>&1 &
  echo "$!" >"$dir/watchdog.pid"
  echo "velm-testdb: server on 127.0.0.1:$port (data in $dir)"
}

do_stop() {
  [ -f "$STATE" ] || return 0
  load_state
  BIN="$(pg_bindir)"
  if [ -d "$VELM_DIR/data" ]; then
    as_server_user "$BIN/pg_ctl" -D "$VELM_DIR/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
  fi
  rm -f "$STATE"
  case "$VELM_DIR" in
    */x27350-velm-*) rm -rf "$VELM_DIR" ;;
  esac
}

cmd="${1:-}"; [ $# -gt 0 ] && shift
parse_args "$@"
case "$cmd" in
  start) do_start ;;
  stop) do_stop ;;
  psql)
    load_state
    BIN="$(pg_bindir)"
    db="${REST[0]:-ZEPROOT}"
    psql_super -d "$db" -U ZEPDBA "${REST[@]:1}"
    ;;
  create-facility)
    load_state
    BIN="$(pg_bindir)"
    for n in "${REST[@]}"; do create_facility "$n"; done
    ;;
  *) die "usage: velm-testdb.sh start|stop|psql|create-facility --state FILE [...]" ;;
esac
