#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for its share of a
# while (default 20 s for all of them together) on a scratch copy of its
# committed corpus (tests/fuzz/corpus/<name>).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
# One name a target of tests/fuzz/CMakeLists.txt.
targets=(cli interleave keep_lines arguments textbox textbox_controller plain_runs)
scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
# The fuzz targets and what they link, not the whole tree (the window and the
# tests have builds of their own).
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
share=$((seconds / ${#targets[@]}))
[ "$share" -ge 1 ] || share=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in "${targets[@]}"; do
  corpus="$scratch/$target"
  log="$scratch/$target.log"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  status=0
  build/fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$share" -max_len=4096 \
    -artifact_prefix="$corpus/" "$corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz: fuzz_$target failed (status $status)" >&2
    exit 1
  fi
  edges=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+' || true)
  echo "fuzz_$target: ${edges:-cov: ?} edges; $(grep -E '^Done' "$log")"
done
