#!/usr/bin/env bash
# Runs the whole test suite of an existing build folder under an X display.
set -euo pipefail
build=${1:-build}
cd "$build"
exec bash ../scripts/with-display.sh ctest --output-on-failure --timeout 300
