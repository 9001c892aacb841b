#!/usr/bin/env bash
# Opens the demo chart. Without a display, runs it under a virtual X server,
# saves a screenshot to <build>/demo.png and quits.
set -euo pipefail
build=${1:-build}
chart=examples/demo/chart.json
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/tarnel" "$chart"
fi
exec bash scripts/with-display.sh "$build/tarnel-screenshot" "$build/tarnel" "$chart" "$build/demo.png"
