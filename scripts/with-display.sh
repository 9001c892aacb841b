#!/usr/bin/env bash
# Runs a command with an X display: the user's own when DISPLAY is set,
# otherwise a virtual X server started for the command alone. The server
# must not reset when its last client leaves: tests connect one after the
# other, and a connection attempt during a reset is refused.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
