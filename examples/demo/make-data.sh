#!/usr/bin/env bash
# Remakes the demo's data files: 60 candles with a 5-day moving average,
# and a cloud of 3000 points whose size and colour come from data columns.
# Deterministic for a given awk. ("close" is a word of awk itself, hence "shut".)
set -euo pipefail
cd "$(dirname "$0")"

awk 'BEGIN {
  srand(7)
  print "time,open,close,low,high,average"
  price = -0.1
  for (i = 0; i < 60; i++) {
    x = -0.885 + i * 0.03
    open = price
    shut = price + (rand() - 0.47) * 0.12
    low = (open < shut ? open : shut) - rand() * 0.05
    high = (open > shut ? open : shut) + rand() * 0.05
    shuts[i] = shut
    sum = 0; n = 0
    for (j = i; j >= 0 && j > i - 5; j--) { sum += shuts[j]; n++ }
    printf "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n", x, open, shut, low, high, sum / n
    price = shut
  }
}' > prices.csv

awk 'BEGIN {
  srand(11)
  print "x,y,size,red,green,blue"
  for (i = 0; i < 3000; i++) {
    # Three clusters, each a rough Gaussian made of summed uniforms.
    c = i % 3
    cx = (c == 0 ? -0.45 : (c == 1 ? 0.1 : 0.55)); cy = (c == 0 ? 0.35 : (c == 1 ? -0.4 : 0.3))
    dx = (rand() + rand() + rand() - 1.5) * 0.35
    dy = (rand() + rand() + rand() - 1.5) * 0.3
    d = sqrt(dx * dx + dy * dy)
    size = 0.002 + rand() * 0.006
    printf "%.4f,%.4f,%.4f,%.3f,%.3f,%.3f\n", cx + dx, cy + dy, size, (c == 0 ? 0.3 : 0.9) - d, 0.3 + d, (c == 2 ? 0.4 : 1.0) - d * 0.5
  }
}' > cloud.csv
