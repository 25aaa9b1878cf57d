#!/usr/bin/env bash
# Runs the Windows build's tests under Wine in a fresh, private prefix with no
# display (Wine's null graphics driver), then stops Wine and removes the prefix.
# Wine's server and its services are started before CTest: started cold, they
# inherit a test's output pipe and CTest waits for them.
set -euo pipefail
cd "$(dirname "$0")/.."
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
echo "wine: preparing a prefix" >&2
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -p
ctest --preset windows -j 2 "$@"
