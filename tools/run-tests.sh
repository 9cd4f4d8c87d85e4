#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite in three configurations:
#   1. Release (build/release): every test, the benchmarks' short run included.
#   2. AddressSanitizer + UBSan (build/asan): the same tests but those labelled no-sanitizer;
#      sanitizer builds also leave out the fuzz target (it brings its own sanitizers), the Ardour
#      tests (Ardour cannot load sanitizer runtimes) and the benchmarks.
#   3. ThreadSanitizer (build/tsan): the tests labelled handover (the cross-thread hand-over).
# Every test carries its area's label (engine, platform, services, framework, presets, plugin,
# tools, bench); the slow ones also fuzz or ardour. A development loop on an existing build:
#   ctest --test-dir build/release -j 8 -LE 'fuzz|ardour'
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALVEMORNE_SANITIZE=ON -DALVEMORNE_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE no-sanitizer

# The cross-thread hand-over under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALVEMORNE_TSAN=ON -DALVEMORNE_BENCH=OFF
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L handover
