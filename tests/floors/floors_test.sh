#!/usr/bin/env bash
# The floor check: the project's sources pass it, and a planted tree shows
# that it names every include that runs up a floor and none that looks down.
#   floors_test.sh <source root>
set -euo pipefail
root=$1
check="$root/scripts/check-floors.sh"

bash "$check" "$root"

planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted/src/korvo" "$planted/src/graph/"{data,view,draw,app}
printf '#include "korvo/gl.h"\n#include "graph/data/series.h"\n' > "$planted/src/korvo/a.h"
printf '#include "korvo/gl.h"\n#include "graph/data/csv.h"\n#include "graph/view/view.h"\n' > "$planted/src/graph/data/b.h"
printf '#include <vector>\n#include "graph/data/csv.h"\n  #  include "graph/draw/chart.h"\n' > "$planted/src/graph/view/c.cpp"
printf '#include "graph/view/view.h"\n#include "graph/app/live.h"\n' > "$planted/src/graph/draw/d.h"
printf '#include "graph/draw/chart.h"\n#include "graph/data/csv.h"\n#include "korvo/gl.h"\n' > "$planted/src/graph/app/e.cpp"
printf '#include "korvo/gl.h"\n' > "$planted/src/graph/f.h"

expected='src/graph/data/b.h:3: graph/data includes graph/view/view.h
src/graph/draw/d.h:2: graph/draw includes graph/app/live.h
graph/f.h: not in a room (korvo, graph/data, graph/view, graph/draw, graph/app)
src/graph/view/c.cpp:3: graph/view includes graph/draw/chart.h
src/korvo/a.h:2: korvo includes graph/data/series.h'
if output=$(bash "$check" "$planted"); then
  echo "FAIL: the check passed a tree with includes that run up"
  exit 1
fi
if [ "$(sort <<<"$output")" != "$(sort <<<"$expected")" ]; then
  echo "FAIL: the check named"
  echo "$output"
  echo "instead of"
  echo "$expected"
  exit 1
fi
echo "floors: the planted tree's five faults named, nothing else"
