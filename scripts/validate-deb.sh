#!/usr/bin/env bash
# The checks every Varnelo package passes, whatever its architecture: lintian,
# desktop-file-validate on the desktop entry, appstreamcli on the AppStream
# file, and a Depends line that dpkg-shlibdeps filled in.
# Usage: scripts/validate-deb.sh varnelo_<version>_<arch>.deb
set -euo pipefail
deb=$1
fail() {
  echo "validate-deb: FAILED: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The one warning that stays: a first packaging with no Debian bug to close,
# which only matters for uploads to Debian itself.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" ||
  fail "lintian"
dpkg-deb -x "$deb" "$work/contents"
desktop-file-validate "$work"/contents/usr/share/applications/*.desktop || fail "desktop entry"
appstreamcli validate-tree --no-net "$work/contents" >"$work/log" 2>&1 ||
  fail "AppStream metadata: $(cat "$work/log")"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks what dpkg-shlibdeps finds"
