#!/usr/bin/env bash
# The Linux and the Windows varnelo-cli (under Wine) give the same bytes for
# the same seed, input and options: CJK, emoji, every kind of line break, a
# 0x1A byte and text long enough to span several read chunks.
# Usage: same_bytes.sh LINUX_CLI WINDOWS_CLI.exe   (WINEPREFIX set, Wine running)
set -euo pipefail
native=$1
windows=$2
[ -x "$native" ] || { echo "no Linux varnelo-cli at $native: build the release preset first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/input.txt" <<'PY'
import sys
piece = "你好，世界 hello\r\nworld\n😀👍🏻🇨🇳 e\u0301\r\u2028tab\there\x1a end\r\n"
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write(piece * 60000)  # about 3.5 MB: several 1 MiB chunks
PY

status=0
while read -r options; do
  # shellcheck disable=SC2086
  "$native" --seed 12345 $options "$work/input.txt" >"$work/linux.out"
  # shellcheck disable=SC2086
  wine "$windows" --seed 12345 $options "$work/input.txt" >"$work/windows.out"
  if cmp -s "$work/linux.out" "$work/windows.out"; then
    echo "same bytes: ${options:-(default)} ($(stat -c %s "$work/linux.out") bytes)"
  else
    echo "DIFFERENT: ${options:-(default)}: $(cmp "$work/linux.out" "$work/windows.out" || true)" >&2
    status=1
  fi
done <<'LIST'

-k lower
-k upper --keep-lines
-k mixed
LIST

# Restoring the Windows output on Linux gives the input without its line breaks.
"$native" --restore "$work/windows.out" >"$work/restored.out"
wine "$windows" --restore "$work/windows.out" >"$work/restored-windows.out"
cmp -s "$work/restored.out" "$work/restored-windows.out" || { echo "restore differs" >&2; status=1; }
exit $status
