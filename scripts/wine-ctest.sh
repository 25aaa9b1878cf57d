#!/usr/bin/env bash
# Runs the Windows build's tests under Wine in a fresh, private prefix with no
# display (Wine's null graphics driver), then stops Wine and removes the prefix.
# Wine's background services must be running before CTest starts: started by a
# test, they inherit its output pipe and CTest waits for them until it times
# out. A do-nothing Wine process keeps them alive for the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  exec 3>&- 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "wine: preparing a prefix in $WINEPREFIX" >&2
wineboot -i >/dev/null 2>&1
# The desktop process that wineboot started still uses the X11 driver, which has
# no display here: let Wine end by itself (so that it saves the registry), then
# start afresh so that everything comes up on the null driver. The setting is
# read back from the fresh server, and set again should it not have been saved.
for attempt in 1 2 3; do
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
  wineserver -p
  # Into a file, not a pipe: the services this starts would hold a pipe open.
  wine reg query 'HKCU\Software\Wine\Drivers' /v Graphics >"$WINEPREFIX/graphics" 2>/dev/null || true
  grep -q null "$WINEPREFIX/graphics" && break
  [ "$attempt" -lt 3 ] || {
    echo "wine: the null graphics driver could not be set" >&2
    exit 1
  }
  wineserver -k
done
mkfifo "$WINEPREFIX/keep-alive"
wine cmd.exe <"$WINEPREFIX/keep-alive" >/dev/null 2>&1 &
exec 3>"$WINEPREFIX/keep-alive"
wine cmd.exe /c exit >/dev/null 2>&1

# Wine itself now and then fails a start-up under load; a test that fails is
# run once more, so only a failure that repeats fails the run.
ctest --preset windows -j 2 --repeat until-pass:2 "$@"
