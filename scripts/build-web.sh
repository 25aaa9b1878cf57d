#!/usr/bin/env bash
# Builds the web edition into build/web/, ready for any static host: the
# page's files from web/, the core compiled to WebAssembly with Debian's
# emscripten (the wasm preset), the icons made from the program icon, and a
# service worker that keeps all of them for offline use.
set -euo pipefail
cd "$(dirname "$0")/.."
site=build/web

# emscripten's JavaScript optimizer finds acorn (Debian's node-acorn) only there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --preset wasm >/dev/null
cmake --build --preset wasm

rm -rf "$site"
mkdir -p "$site/icons"
# Every page file but the service worker, which is made below.
find web -maxdepth 1 \( -name '*.html' -o -name '*.css' -o -name '*.js' -o -name '*.webmanifest' \) \
  ! -name service-worker.js -exec cp {} "$site/" \;
cp build/wasm/web/varnelo_core.js build/wasm/web/varnelo_core.wasm "$site/"

# The sizes a browser asks for when it installs the page; the maskable one
# keeps the drawing inside the circle a launcher may cut out of it.
# The drawing is a few flat colours: 32 of them keep the files small.
icon() { # icon OUTPUT OPTIONS…
  local output=$1
  shift
  convert resources/icons/varnelo-256.png -filter Lanczos "$@" -strip -depth 8 -colors 32 "$output"
}
cp resources/icons/varnelo.svg "$site/icons/"
icon "$site/icons/varnelo-192.png" -resize 192x192
icon "$site/icons/varnelo-512.png" -resize 512x512
icon "$site/icons/varnelo-maskable-512.png" -resize 400x400 -background '#1f6feb' -gravity center \
  -extent 512x512

# The service worker caches every file of the site under a name that changes
# with their contents, so that a new build replaces what a browser kept.
files=$(cd "$site" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
version=$(cd "$site" && sha256sum $files | sha256sum | cut -c1-16)
list="'./'"
for file in $files; do list="$list, '$file'"; done
sed -e "s|@CACHE_VERSION@|$version|" -e "s|@CACHE_FILES@|$list|" web/service-worker.js \
  >"$site/service-worker.js"
echo "build-web: $site ($(du -sk "$site" | cut -f1) KB, core $(stat -c %s "$site/varnelo_core.wasm") bytes)"
