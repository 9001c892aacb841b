#!/usr/bin/env bash
# Remakes docs/demo.png, the README's picture of the demo chart, from the
# real program under a virtual X server. Needs a build (make build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mkdir -p docs
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$build/tarnel-screenshot" "$build/tarnel" examples/demo/chart.json docs/demo.png
