#!/usr/bin/env bash
# Runs the whole test suite under an X display. The first build folder, whose
# viewer and end-to-end and memory-limit tests are built, runs the package,
# memory-limit and end-to-end tests; a second build folder made with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak checks included)
# runs the unit, GL and fuzz-corpus tests, so every test runs once, and the
# ones that can meet a memory fault run under the sanitizers. End-to-end
# tests spend most of their time waiting for windows and input, so the
# sanitizer build is compiled meanwhile at the lowest priority, which leaves
# the tests' windows the cores they ask for; the benchmarks are compiled,
# not run, after it in the same way.
# Every part always runs; the script fails if any does.
#   run-tests.sh [build] [sanitizer-build]      (default: build build-asan)
set -uo pipefail
build=${1:-build}
sanitized=${2:-build-asan}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
status=0

sanitizer_log=$(mktemp)
bench_log=$(mktemp)
trap 'rm -f "$sanitizer_log" "$bench_log"' EXIT
nice -n 19 bash -c '
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_SANITIZE=ON -DTARNEL_BENCH=OFF >/dev/null &&
    cmake --build "$2" -j "$3" --target tests_unit tests_gl tests_fuzz
' sanitizer "$root" "$sanitized" "$jobs" >"$sanitizer_log" 2>&1 &
sanitizer_build=$!
# The benchmarks are not run, only kept building: they compile once the
# sanitizer build is done, in what the end-to-end tests leave of the cores.
nice -n 19 bash -c '
  while kill -0 "$1" 2>/dev/null; do sleep 1; done
  cmake --build "$2" -j "$3" --target benchmarks
' benchmarks "$sanitizer_build" "$build" "$jobs" >"$bench_log" 2>&1 &
bench_build=$!

# Package and memory-limit tests side by side; end-to-end tests send real
# input to their windows, so they run one at a time.
(cd "$build" && bash "$root/scripts/with-display.sh" ctest --output-on-failure --timeout 300 -j "$jobs" \
  -L 'package|limits') || status=1
(cd "$build" && bash "$root/scripts/with-display.sh" ctest --output-on-failure --timeout 300 -L e2e) || status=1

echo "== unit, GL and fuzz-corpus tests with AddressSanitizer and UndefinedBehaviorSanitizer"
if wait $sanitizer_build; then
  export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$sanitized" && bash "$root/scripts/with-display.sh" ctest --output-on-failure --timeout 300 -j "$jobs" \
    -L 'unit|gl|fuzz') || status=1
else
  tail -50 "$sanitizer_log"
  echo "the sanitizer build failed"
  status=1
fi
echo "== the benchmarks"
if wait $bench_build; then
  echo "built"
else
  tail -50 "$bench_log"
  status=1
fi
exit $status
