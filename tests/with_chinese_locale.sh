#!/usr/bin/env bash
# Runs a test where a Chinese locale (zh_CN.UTF-8) is at hand: the system's, or
# else one made with localedef from Debian's locales package into a folder of
# its own, together with C.UTF-8, which the test also sets. The test learns of
# it from VARNELO_CHINESE_LOCALE, and passes VARNELO_CHINESE_LOCPATH, the
# folder (set only when one was made), on to its programs as LOCPATH. With
# --whole-process the test itself runs in that locale (LC_ALL, and LOCPATH
# where it was made), and VARNELO_CHINESE_PROCESS says so: Wine gives every
# program the interface language of the one that started it. Skips where there
# is no Chinese locale and none can be made.
# Usage: tests/with_chinese_locale.sh [--whole-process] PROGRAM [ARGUMENT...]
set -uo pipefail
whole=false
if [ "${1:-}" = --whole-process ]; then
  whole=true
  shift
fi
export VARNELO_CHINESE_LOCALE=zh_CN.UTF-8
run() {
  if $whole; then
    [ -z "${VARNELO_CHINESE_LOCPATH:-}" ] || export LOCPATH=$VARNELO_CHINESE_LOCPATH
    LC_ALL=zh_CN.UTF-8 VARNELO_CHINESE_PROCESS=1 "$@"
  else
    "$@"
  fi
}
if [ "$(LC_ALL=zh_CN.UTF-8 locale charmap 2>/dev/null)" = UTF-8 ]; then
  run "$@"
  exit
fi
made=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-locale.XXXXXX")
trap 'rm -rf "$made"' EXIT
# localedef warns (and ends with 1) about details of the locales' sources
# that do not keep them from being made.
for locale in zh_CN C; do
  localedef -i "$locale" -f UTF-8 "$made/$locale.UTF-8" >/dev/null 2>&1
  if [ ! -f "$made/$locale.UTF-8/LC_MESSAGES/SYS_LC_MESSAGES" ]; then
    echo "SKIP: no zh_CN.UTF-8 locale, and localedef could not make $locale.UTF-8" \
      "(scripts/setup.sh test installs Debian's locales)"
    exit 77
  fi
done
export VARNELO_CHINESE_LOCPATH=$made
run "$@"
