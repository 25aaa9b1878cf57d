#!/usr/bin/env bash
# Builds Varnelo and installs both programs, the menu entry, the icons and the
# man pages under a prefix (~/.local by default), and writes down every file
# and folder it adds there in PREFIX/share/varnelo/installed, from which
# scripts/uninstall-prefix.sh PREFIX takes exactly those away again.
# Usage: scripts/install-prefix.sh [PREFIX [BUILD-FOLDER]]
# The build folder is build/install by default; one already configured (such
# as build/release) is built and installed from as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$HOME/.local}
build=${2:-build/install}
record_path=share/varnelo/installed

if [ ! -f "$build/CMakeCache.txt" ]; then
  scripts/setup.sh package
  cmake --preset release -B "$build" -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF \
    >/dev/null
fi
cmake --build "$build"
made_prefix=false
[ -e "$prefix" ] || made_prefix=true
mkdir -p "$prefix"
prefix=$(realpath "$prefix")
[ ! -e "$prefix/$record_path" ] ||
  { echo "install-prefix: Varnelo is installed in $prefix already; scripts/uninstall-prefix.sh $prefix removes it" >&2; exit 1; }

# What the install adds: staged first, so that the folders it makes are known
# before any is made.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
record=$stage/record
(cd "$stage$prefix" && find . -mindepth 1 ! -type d) | sed 's|^\./|file |' >"$record"
(cd "$stage$prefix" && find . -mindepth 1 -type d) | sed 's|^\./||' | while read -r folder; do
  if [ ! -e "$prefix/$folder" ]; then echo "folder $folder"; fi
done >>"$record"
if [ ! -e "$prefix/share/varnelo" ] && ! grep -qx "folder share/varnelo" "$record"; then
  echo "folder share/varnelo" >>"$record"
fi
echo "file $record_path" >>"$record"
if $made_prefix; then echo "folder ." >>"$record"; fi

cmake --install "$build" --prefix "$prefix" >/dev/null
mkdir -p "$prefix/share/varnelo"
cp "$record" "$prefix/$record_path"
echo "install-prefix: installed into $prefix (bin/varnelo, bin/varnelo-cli);" \
  "scripts/uninstall-prefix.sh $prefix removes it" >&2
