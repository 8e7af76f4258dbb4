#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and
# any further packages named on the command line (the benchmark's, for one).
#   bash scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-tidy
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpugixml-dev libssl-dev libfmt-dev libcli11-dev
  libcurl4-openssl-dev nlohmann-json3-dev ca-certificates libzip-dev libsystemd-dev
  tzdata
  qt6-base-dev qt6-charts-dev fonts-dejavu-core xvfb xauth
  unixodbc unixodbc-dev odbc-postgresql postgresql
  dpkg-dev fakeroot lintian desktop-file-utils man-db
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
