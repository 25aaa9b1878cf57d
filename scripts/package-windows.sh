#!/usr/bin/env bash
# Builds the Windows edition with MinGW-w64 and packs it: a portable zip and an
# installer, in build/windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows
scripts/build.sh windows
cd build/windows
cpack -G "ZIP;NSIS64"
ls -l varnelo-*-windows-x64.*
