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

# The flags a Debian package build uses (stack protector, fortified libc calls,
# read-only relocations, immediate binding), less the debug information, which
# the package strips anyway. The preset's -O3 comes after -O2 and wins.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cxxflags=$(sed -E 's/(^| )-g( |$)/ /' <<<"$cxxflags")
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake --preset "$preset" -B "$build" -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF \
  -DVARNELO_MAN_PAGES=ON "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
  >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/varnelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/varnelo_*.deb
