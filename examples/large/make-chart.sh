#!/usr/bin/env bash
# Generates the data of the large example: N points (default 1,000,000)
# in a spiral galaxy of colours, written to points.csv in FOLDER (default
# examples/large, where examples/large/chart.json reads it). The file is
# made here, not kept in the repository: 1,000,000 points are about 35 MB,
# 10,000,000 about 350 MB, 50,000,000 about 1.75 GB (a minute or two). It
# is written under another name first, so that a run cut short leaves no
# half file behind.
#   examples/large/make-chart.sh [N] [FOLDER]
set -euo pipefail
points=${1:-1000000}
folder=${2:-$(dirname "$0")}
cd "$folder"

awk -v n="$points" 'BEGIN {
  srand(3)
  print "x,y,red,green,blue"
  for (i = 0; i < n; i++) {
    t = rand()
    arm = int(rand() * 3)
    angle = t * 9.0 + arm * 2.0944 + (rand() - 0.5) * 0.6
    r = t * 0.95
    printf "%.5f,%.5f,%.3f,%.3f,%.3f\n", r * cos(angle), r * sin(angle), 1 - t, 0.3 + 0.7 * t * (1 - t) * 4, t
  }
}' > points.csv.part
mv points.csv.part points.csv
echo "Wrote $points points to $(pwd)/points.csv"
