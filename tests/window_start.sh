#!/bin/sh
# Starts the window on the X server of DISPLAY, waits until a window with the
# given caption shows, and ends it again.
# Usage: window_start.sh <program> <caption>
set -eu
program=$1
caption=$2
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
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
