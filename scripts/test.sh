#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors and runs every test.
# Usage: scripts/test.sh [preset]   (debug by default; asan for the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
scripts/setup.sh
scripts/build.sh "$preset"
ctest --preset "$preset" -j 2
