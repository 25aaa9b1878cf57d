#!/usr/bin/env bash
# Compiles the Windows-only sources (the single-instance guard and the resource
# script) with Debian's MinGW-w64 cross-compiler, so that neither rots.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Werror -I. \
  -c app/InstanceMutex_win.cpp -o "$out/InstanceMutex_win.o"
x86_64-w64-mingw32-windres -I resources resources/varnelo.rc -O coff -o "$out/varnelo.res.o"
echo "Windows sources compile"
