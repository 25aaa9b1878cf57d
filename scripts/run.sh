#!/usr/bin/env bash
# Sets up the machine, builds the release preset and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/release/app/varnelo
