#!/bin/sh
# Runs a program on its own X server and session bus, with an accessibility
# bus that says a screen reader listens, so that the toolkit reports what
# happens in its widgets. Where a tool for that is missing it reports a skip
# (status 77) instead; scripts/setup.sh installs them all.
set -e
skip() {
  echo "SKIP: $*; scripts/setup.sh installs it"
  exit 77
}
if [ "${1-}" != --on-the-bus ]; then
  for tool in xvfb-run dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing"
  done
  # The buses and dconf keep their files in a folder of this run, not in the
  # home (~/.cache/at-spi, ~/.config/dconf when there is no runtime folder).
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  status=0
  XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache \
    xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" --on-the-bus "$@" ||
    status=$?
  exit $status
fi
shift
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.ListActivatableNames | grep -q '"org.a11y.Bus"' ||
  skip "no accessibility bus (at-spi2-core) is installed"
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null
VARNELO_SCREEN_READER=1 exec "$@"
