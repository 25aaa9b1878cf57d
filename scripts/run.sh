#!/usr/bin/env bash
# Sets up the machine, builds the release preset and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/release/bench/bench_interleave --benchmark_min_time=0.1
