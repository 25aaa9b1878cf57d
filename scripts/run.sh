#!/usr/bin/env bash
# Sets up what building and running needs (not the test tools), builds the
# program alone in build/run, and starts it. The test presets' folders are
# left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --preset release -B build/run -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF \
  -DVARNELO_MAN_PAGES=OFF >/dev/null
cmake --build build/run --target varnelo
exec build/run/app/varnelo
