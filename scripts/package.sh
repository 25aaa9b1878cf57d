#!/usr/bin/env bash
# Builds the Debian package: the release preset's two programs and their man
# pages, with Debian's hardening flags, packed by CPack's DEB generator.
# Usage: scripts/package.sh [build-folder]   (build/package by default; the
# package is written there as varnelo_<version>-<revision>_<arch>.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
scripts/setup.sh package

# The flags a Debian package build uses (stack protector, fortified libc calls,
# read-only relocations, immediate binding), less the debug information, which
# the package strips anyway. The preset's -O3 comes after -O2 and wins.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags=$(sed -E 's/(^| )-g( |$)/ /' <<<"$cxxflags")
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake --preset release -B "$build" -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF \
  -DVARNELO_MAN_PAGES=ON "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
  >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/varnelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/varnelo_*.deb
