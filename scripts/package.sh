#!/usr/bin/env bash
# Builds the Debian package from a Release build of its own:
#   bash scripts/package.sh [BUILD_DIR]        (default build-package)
# and leaves BUILD_DIR/x27350_VERSION_ARCH.deb, ready for
#   sudo apt install ./BUILD_DIR/x27350_VERSION_ARCH.deb
# The programs get Debian's hardening flags (dpkg-buildflags); only they, their
# manual pages and the package files are built, not the tests. It installs
# what it needs first (scripts/install-deps.sh), and runs lintian on the
# package when lintian is there.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"
bash scripts/install-deps.sh

# Debian's flags for a package build, all hardening on; no debugging symbols
# (the package's programs are stripped anyway).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags="${cxxflags//-g /}"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

# GCC 12 gives false -Wrestrict warnings at -O3: warnings stay warnings here.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DX27350_WERROR=OFF -DX27350_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target x27350 x27350-cli x27350_package_files
(cd "$dir" && cpack -G DEB >/dev/null)

version="$(sed -n 's/^project(x27350 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
deb="$dir/x27350_${version}_$(dpkg --print-architecture).deb"
if command -v lintian >/dev/null; then
  echo "lintian:"
  lintian --info "$deb" || true
fi
echo "Package: $deb"
echo "Install: sudo apt install ./$deb"
