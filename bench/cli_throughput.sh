#!/usr/bin/env bash
# Throughput and peak memory of varnelo-cli beside a Python and a perl
# one-liner doing the same job, and cat (the I/O limit), on one generated
# file of mixed CJK and ASCII text.
# Usage: bench/cli_throughput.sh [path/to/varnelo-cli] [--big]
#   --big also runs varnelo-cli on a 1 GB input, for its peak memory.
#   A Windows varnelo-cli.exe runs under Wine (started before the timing).
set -euo pipefail
cli=${1:-build/release/cli/varnelo-cli}
big=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/input.txt" <<'PY'
import random, sys
random.seed(42)
han = "你好世界生成随机数字字母文本工具中文测试，。"
parts, size = [], 0
while size < 38_000_000:
    line = "".join(random.choice(han) if random.random() < 0.35 else chr(random.randint(32, 126))
                   for _ in range(random.randint(20, 120))) + "\n"
    parts.append(line)
    size += len(line.encode())
open(sys.argv[1], "w", encoding="utf-8").write("".join(parts))
PY
bytes=$(stat -c %s "$work/input.txt")
runner=("$cli")
case $cli in
*.exe)
  runner=(wine "$cli")
  export WINEDEBUG=-all
  wine "$cli" --version >/dev/null # the prefix and Wine's services up first
  ;;
esac

measure() { # name, then the command; stdin is the input, stdout is discarded
  local name=$1; shift
  local start end kilobytes
  start=$(date +%s%N)
  kilobytes=$( { /usr/bin/time -f "%M" "$@" <"$work/input.txt" >/dev/null; } 2>&1 | tail -n 1)
  end=$(date +%s%N)
  awk -v n="$name" -v b="$bytes" -v ns="$((end - start))" -v k="$kilobytes" \
    'BEGIN { printf "%-24s %9.1f MB/s %8.1f MB peak\n", n, b / 1e6 / (ns / 1e9), k / 1024 }'
}

printf 'input: %.1f MB of mixed CJK and ASCII\n' "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
measure cat cat
for kind in digit lower upper mixed; do
  measure "varnelo-cli -k $kind" "${runner[@]}" -k "$kind"
done
measure python python3 -c "import sys, random; a = '1234567890abcdefghijklmnopqrstuvwxyz'; t = sys.stdin.read().replace('\r\n', '').replace('\n', ''); c = random.choices(a, k=len(t)); sys.stdout.write(''.join(x + y for x, y in zip(t, c)))"
measure perl perl -CSD -pe 'chomp; s/(.)/$1.(0..9,"a".."z")[rand 36]/ges'

if [ "$big" = --big ]; then
  for _ in $(seq 27); do cat "$work/input.txt"; done >"$work/big.txt"
  rm "$work/input.txt"
  mv "$work/big.txt" "$work/input.txt"
  bytes=$(stat -c %s "$work/input.txt")
  printf 'input: %.1f MB\n' "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
  measure cat cat
  measure "varnelo-cli -k mixed" "${runner[@]}" -k mixed
fi
