#!/usr/bin/env bash
# Throughput and peak memory of varnelo-cli beside cat (the I/O limit), an
# earlier build of it (--base) and a Python and a perl one-liner doing the same
# job, on generated files: mixed CJK and ASCII text, an emoji-heavy text
# (skin tones, flags, ZWJ families) and Devanagari.
# Usage: bench/cli_throughput.sh [options] [path/to/varnelo-cli]
#   --base OTHER   also time OTHER (another build of varnelo-cli) in the same run
#   --runs N       time each command N times (default 3) and keep the best
#   --no-peers     leave out the Python and perl one-liners (slow)
#   --big          also run varnelo-cli on a 1 GB input, for its peak memory
#   A Windows varnelo-cli.exe runs under Wine (started before the timing).
# Each row gives MB/s of input by wall-clock time and by CPU time (user and
# system: what the machine's other work does not inflate as much), and the
# peak memory. "1 core" rows run pinned to one processor (taskset), the
# others may use both; varnelo-cli reads, works and writes on one thread.
set -euo pipefail
cli=build/release/cli/varnelo-cli
base=
big=
runs=3
peers=1
while [ $# -gt 0 ]; do
  case $1 in
  --base) base=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --no-peers) peers=; shift ;;
  --big) big=1; shift ;;
  *) cli=$1; shift ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(42)
han = "你好世界生成随机数字字母文本工具中文测试，。"
parts, size = [], 0
while size < 38_000_000:
    line = "".join(random.choice(han) if random.random() < 0.35 else chr(random.randint(32, 126))
                   for _ in range(random.randint(20, 120))) + "\n"
    parts.append(line)
    size += len(line.encode())
open(f"{work}/mixed.txt", "w", encoding="utf-8").write("".join(parts))
emoji = ["👍🏻", "👋🏿", "🇨🇳", "🇺🇸", "👨‍👩‍👧‍👦", "👩‍❤️‍💋‍👨", "🏳️‍🌈", "1️⃣", "😀", "🎉"]
parts, size = [], 0
while size < 20_000_000:
    line = "".join(random.choice(emoji) if random.random() < 0.5 else chr(random.randint(97, 122))
                   for _ in range(random.randint(20, 80))) + "\n"
    parts.append(line)
    size += len(line.encode())
open(f"{work}/emoji.txt", "w", encoding="utf-8").write("".join(parts))
words = ["नमस्ते", "क्षत्रिय", "हिन्दी", "भारत", "संस्कृत", "विद्यालय", "प्रधानमंत्री", "की", "और", "है"]
parts, size = [], 0
while size < 20_000_000:
    line = " ".join(random.choice(words) for _ in range(random.randint(5, 15))) + "।\n"
    parts.append(line)
    size += len(line.encode())
open(f"{work}/devanagari.txt", "w", encoding="utf-8").write("".join(parts))
PY

runner_for() { # the command that runs a varnelo-cli build
  case $1 in
  *.exe) echo "wine $1" ;;
  *) echo "$1" ;;
  esac
}
for program in "$cli" $base; do
  case $program in
  *.exe)
    export WINEDEBUG=-all
    wine "$program" --version >/dev/null # the prefix and Wine's services up first
    ;;
  esac
done

# measure NAME INPUT COMMAND…: stdin is INPUT, stdout is discarded; the best of $runs.
measure() {
  local name=$1 input=$2; shift 2
  local bytes best_ns= best_cpu= peak=0 start end line ns cpu kilobytes
  bytes=$(stat -c %s "$input")
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    line=$( { /usr/bin/time -f "%U %S %M" "$@" <"$input" >/dev/null; } 2>&1 | tail -n 1)
    end=$(date +%s%N)
    ns=$((end - start))
    cpu=$(awk -v u="${line%% *}" -v s="$(echo "$line" | cut -d' ' -f2)" 'BEGIN { print u + s }')
    kilobytes=${line##* }
    [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ] && best_ns=$ns
    [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }' && best_cpu=$cpu
    [ "$kilobytes" -gt "$peak" ] && peak=$kilobytes
  done
  awk -v n="$name" -v b="$bytes" -v ns="$best_ns" -v c="$best_cpu" -v k="$peak" 'BEGIN {
    cpu = c > 0 ? sprintf("%9.1f", b / 1e6 / c) : "      inf"
    printf "%-52s %9.1f MB/s %s MB/s CPU %6.1f MB peak\n", n, b / 1e6 / (ns / 1e9), cpu, k / 1024 }'
}

# rows LABEL PROGRAM: every text and mode for one build, on both cores and on one.
rows() {
  local label=$1 program=$2 text cores pin
  # shellcheck disable=SC2046
  set -- $(runner_for "$program")
  for text in mixed emoji devanagari; do
    "$@" --seed 1 "$work/$text.txt" >"$work/$text.out"
    for cores in 2 1; do
      pin=()
      [ "$cores" = 1 ] && pin=(taskset -c 0)
      measure "$label $text, clusters, $cores core(s)" "$work/$text.txt" "${pin[@]}" "$@"
      measure "$label $text, code points, $cores core(s)" "$work/$text.txt" "${pin[@]}" "$@" \
        --unit code-point
      measure "$label $text, --restore, $cores core(s)" "$work/$text.out" "${pin[@]}" "$@" --restore
    done
  done
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'inputs: mixed CJK and ASCII %.1f MB, emoji %.1f MB, Devanagari %.1f MB; best of %s runs\n' \
  "$(awk -v b="$(stat -c %s "$work/mixed.txt")" 'BEGIN { print b / 1e6 }')" \
  "$(awk -v b="$(stat -c %s "$work/emoji.txt")" 'BEGIN { print b / 1e6 }')" \
  "$(awk -v b="$(stat -c %s "$work/devanagari.txt")" 'BEGIN { print b / 1e6 }')" "$runs"
measure "cat, mixed" "$work/mixed.txt" cat
rows "varnelo-cli" "$cli"
[ -z "$base" ] || rows "base" "$base"
measure "cat, mixed (again)" "$work/mixed.txt" cat
# shellcheck disable=SC2046
set -- $(runner_for "$cli")
for kind in lower upper mixed; do
  measure "varnelo-cli -k $kind, mixed" "$work/mixed.txt" "$@" -k "$kind"
done
if [ -n "$peers" ]; then
  runs=1
  measure python "$work/mixed.txt" python3 -c "import sys, random; a = '1234567890abcdefghijklmnopqrstuvwxyz'; t = sys.stdin.read().replace('\r\n', '').replace('\n', ''); c = random.choices(a, k=len(t)); sys.stdout.write(''.join(x + y for x, y in zip(t, c)))"
  measure perl "$work/mixed.txt" perl -CSD -pe 'chomp; s/(.)/$1.(0..9,"a".."z")[rand 36]/ges'
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ -n "$big" ]; then
  for _ in $(seq 27); do cat "$work/mixed.txt"; done >"$work/big.txt"
  rm "$work/mixed.txt"
  printf 'input: %.1f MB\n' "$(awk -v b="$(stat -c %s "$work/big.txt")" 'BEGIN { print b / 1e6 }')"
  runs=1
  measure cat "$work/big.txt" cat
  measure "varnelo-cli -k mixed" "$work/big.txt" "$@" -k mixed
fi
