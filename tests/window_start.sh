#!/bin/sh
# Starts the window on a virtual X server of its own, waits until a window
# with the given caption shows, and ends both again. The server picks a free
# display and says which once it is ready (-displayfd), so that no other
# server started at the same moment can take it.
# Usage: window_start.sh <program> <caption>
set -eu
program=$1
caption=$2
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
display=$(head -n 1 "$fifo")
rm -f "$fifo"
[ -n "$display" ] || {
  echo "Xvfb did not start" >&2
  exit 1
}
DISPLAY=:$display
export DISPLAY
"$program" &
pid=$!
trap 'kill "$pid" "$server" 2>/dev/null || true' EXIT
pattern="^$(printf '%s' "$caption" | sed 's/\./\\./g')\$"
for tenth in $(seq 1200); do
  if window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); then
    echo "window $window titled $caption after $((tenth / 10)) s"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || {
    echo "$program ended before its window showed" >&2
    exit 1
  }
  sleep 0.1
done
echo "no window titled $caption" >&2
exit 1
