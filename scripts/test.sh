#!/usr/bin/env bash
# Sets up what a build's tests need, builds with warnings as errors and runs
# its tests.
# Usage: scripts/test.sh [preset]   (release, the optimised build with its
# vector paths, by default; debug; asan for the sanitizer build, which also
# keeps the assertions of a debug build; windows for the MinGW-w64
# build, whose tests run under Wine; web for the web edition, built into
# build/web and tested in headless Chromium; arm64 for the arm64 edition,
# cross-built, tested under qemu, then packaged and its package checked). Each
# sets up only what it needs: the default none of the web's, the Windows or
# the arm64 edition's tools. .ci/run runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
case $preset in
  web | windows | arm64) scripts/setup.sh "$preset" ;;
  *) scripts/setup.sh test ;;
esac
if [ "$preset" = web ]; then
  # The page against the release build's varnelo-cli, byte for byte.
  scripts/build-web.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target varnelo-cli
  VARNELO_WEB_SITE=$PWD/build/web exec ctest --preset release -R '^web_page$'
fi
if [ "$preset" = arm64 ]; then
  # With the package's flags, so that scripts/package.sh below packs this build
  # instead of compiling it all again; the tests on, whatever the package left.
  export DEB_HOST_ARCH=arm64
  source scripts/deb-build-flags.sh
  cmake --preset arm64 -DVARNELO_BUILD_TESTS=ON "${deb_build_flags[@]}" >/dev/null
fi
scripts/build.sh "$preset"
if [ "$preset" = windows ]; then
  # The zip and the installer, which the tests install under Wine, and the
  # Linux varnelo-cli, which the Windows one must match byte for byte.
  (cd build/windows && cpack -G "ZIP;NSIS64" >/dev/null)
  cmake --preset release >/dev/null
  cmake --build --preset release --target varnelo-cli
  exec scripts/wine-ctest.sh
fi
if [ "$preset" = arm64 ]; then
  ctest --preset arm64 -j 2
  scripts/package.sh --arch arm64 build/arm64
  exec scripts/check-arm64-deb.sh "$(ls build/arm64/varnelo_*_arm64.deb)"
fi
ctest --preset "$preset" -j 2
