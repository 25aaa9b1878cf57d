#!/usr/bin/env bash
# Removes what scripts/install-prefix.sh put under a prefix (~/.local by
# default): the files it wrote down, then the folders it made, where they are
# empty. Anything else in the prefix stays.
# Usage: scripts/uninstall-prefix.sh [PREFIX]
set -euo pipefail
prefix=$(realpath "${1:-$HOME/.local}")
record=$prefix/share/varnelo/installed
[ -f "$record" ] || { echo "uninstall-prefix: no Varnelo installed in $prefix" >&2; exit 1; }
entries=$(cat "$record")
while read -r kind path; do
  if [ "$kind" = file ]; then rm -f "$prefix/$path"; fi
done <<<"$entries"
# The deepest folders first.
while read -r kind path; do
  if [ "$kind" = folder ]; then echo "$path"; fi
done <<<"$entries" | awk -F/ '{ print ($0 == "." ? 0 : NF) "\t" $0 }' | sort -rn | cut -f2- |
  while read -r folder; do
    if [ "$folder" = . ]; then folder=; fi # the prefix itself, when the install made it
    rmdir "$prefix/$folder" 2>/dev/null || true
  done
echo "uninstall-prefix: removed Varnelo from $prefix" >&2
