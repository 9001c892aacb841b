#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build folder for a set time, one after the
# other, on its corpus from tests/fuzz/corpus. New inputs go to a scratch
# corpus under the build folder (the repository's corpus is only read);
# findings are saved under <build>/findings/. Exits non-zero when a target
# found something. FUZZ_RUNS, if set, also ends each run after that many
# executions.
#   run-fuzz.sh <build> [seconds] [target...]    (default: every target, 60 s)
set -euo pipefail
build=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for file in "$source_dir"/tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$file" .cpp)
    targets+=("${name%_fuzz}")
  done
fi
mkdir -p "$build/findings"
failed=()
for target in "${targets[@]}"; do
  scratch="$build/corpus/$target"
  mkdir -p "$scratch"
  echo "== fuzzing $target for $seconds s"
  # Standard output is closed: the loaders print a line per bad field.
  if ! "$build/${target}_fuzz" -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "$scratch" "$source_dir/tests/fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
