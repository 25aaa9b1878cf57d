#!/bin/sh
# Runs a program on an accessibility bus that says a screen reader listens,
# so that the toolkit reports what happens in its widgets. Run it inside
# dbus-run-session, which gives it the session bus the accessibility bus
# is found on.
set -e
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null
VARNELO_SCREEN_READER=1 exec "$@"
