#!/usr/bin/env bash
# Builds the Debian package: the release preset's two programs and their man
# pages, with Debian's hardening flags, packed by CPack's DEB generator.
# Usage: scripts/package.sh [--arch arm64] [build-folder]   (build/package by
# default, build/package-arm64 for arm64; the package is written there as
# varnelo_<version>-<revision>_<arch>.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=release
build=build/package
if [ "${1-}" = --arch ]; then
  case ${2-} in
    arm64) preset=arm64 build=build/package-arm64 ;;
    *)
      echo "usage: scripts/package.sh [--arch arm64] [build-folder]" >&2
      exit 2
      ;;
  esac
  # dpkg-buildflags and dpkg-shlibdeps (through CPack) take the architecture
  # the package is for from here, and its libraries from its multiarch folder.
  export DEB_HOST_ARCH=$2
  shift 2
fi
build=${1:-$build}
if [ "$preset" = arm64 ]; then
  scripts/setup.sh package arm64
else
  scripts/setup.sh package
fi

source scripts/deb-build-flags.sh
# A build already made with these flags (the arm64 tests') is packed as it is.
cmake --preset "$preset" -B "$build" -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF \
  -DVARNELO_MAN_PAGES=ON "${deb_build_flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/varnelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/varnelo_*.deb
