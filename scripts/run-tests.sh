#!/usr/bin/env bash
# Runs the whole test suite of an existing build folder under an X display,
# then the unit, GL and fuzz-corpus tests once more from a second build folder
# made with AddressSanitizer and UndefinedBehaviorSanitizer, leak checks
# included. Both runs always run; the script fails if either does.
#   run-tests.sh [build] [sanitizer-build]      (default: build build-asan)
set -uo pipefail
build=${1:-build}
sanitized=${2:-build-asan}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

# Unit, GL, fuzz-corpus and package tests share nothing but the display and
# run side by side; end-to-end tests send real input to their windows, so
# they run one at a time.
status=0
(cd "$build" && bash "$root/scripts/with-display.sh" ctest --output-on-failure --timeout 300 -j "$jobs" \
  -L 'unit|gl|fuzz|package') || status=1
(cd "$build" && bash "$root/scripts/with-display.sh" ctest --output-on-failure --timeout 300 -L e2e) || status=1

echo "== unit, GL and fuzz-corpus tests with AddressSanitizer and UndefinedBehaviorSanitizer"
if cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_SANITIZE=ON -DTARNEL_BENCH=OFF >/dev/null &&
    cmake --build "$sanitized" -j "$jobs" --target tests_unit tests_gl tests_fuzz; then
  export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$sanitized" && bash "$root/scripts/with-display.sh" ctest --output-on-failure --timeout 300 -j "$jobs" \
    -L 'unit|gl|fuzz') ||
    status=1
else
  echo "the sanitizer build failed"
  status=1
fi
exit $status
