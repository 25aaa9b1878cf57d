#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for a while (default 20 s)
# on a scratch copy of the committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$corpus" "$log"' EXIT
cp tests/fuzz_corpus/* "$corpus"/
status=0
build/fuzz/tests/fuzz_cli -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$corpus/" \
  "$corpus" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "fuzz: the target failed (status $status)" >&2
  exit 1
fi
grep -E "^Done" "$log"
