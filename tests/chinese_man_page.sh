#!/usr/bin/env bash
# The Chinese man page of varnelo-cli, written by hand, against the program:
# it names every option that --help lists, every kind and unit, and groff
# reads it without a warning.
# Usage: tests/chinese_man_page.sh PATH-TO-varnelo-cli
set -uo pipefail
page=$(cd "$(dirname "$0")/.." && pwd)/man/zh_CN/varnelo-cli.1
command -v groff >/dev/null || { echo "SKIP: no groff to read the page with"; exit 77; }
help=$(LC_ALL=C "$1" --help) || { echo "FAILED: $1 --help" >&2; exit 1; }
text=$(groff -k -man -Tutf8 -ww -rLL=80n "$page" 2>"${TMPDIR:-/tmp}/varnelo-man-warnings.$$" | col -b)
warnings=$(cat "${TMPDIR:-/tmp}/varnelo-man-warnings.$$")
rm -f "${TMPDIR:-/tmp}/varnelo-man-warnings.$$"
failures=0
[ -z "$warnings" ] || { echo "FAILED: groff warns: $warnings" >&2; failures=$((failures + 1)); }
names=$(grep -E '^  -' <<<"$help" | awk '{ print $1 }' | tr , '\n')
names+=$'\n'$(sed -nE 's/.*--(kind|unit) [A-Z]+:\{([^}]*)\}.*/\2/p' <<<"$help" | tr , '\n')
for name in $names; do
  grep -qE -- "(^|[^a-z-])$name([^a-z-]|$)" <<<"$text" ||
    { echo "FAILED: the page does not name $name" >&2; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] || exit 1
echo "man/zh_CN/varnelo-cli.1: $(wc -w <<<"$names") options, kinds and units"
