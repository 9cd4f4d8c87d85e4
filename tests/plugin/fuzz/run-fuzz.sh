#!/usr/bin/env bash
# Builds the state-chunk fuzz target with clang and runs it for a bounded time from a seed
# corpus of chunks of every version. Arguments: source root, build folder, seconds, and the
# main build's services and platform libraries.
set -euo pipefail
root=$1 build=$2 seconds=$3 services=$4 platform=$5

cmake -S "$root/tests/plugin/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DALVEMORNE_ROOT="$root" \
  -DALVEMORNE_PREBUILT_SERVICES="$services" -DALVEMORNE_PREBUILT_PLATFORM="$platform" >"$build.configure.log"
cmake --build "$build" --target fuzz_state_chunk make_state_seeds >"$build.build.log" || {
  cat "$build.build.log"
  exit 1
}

rm -rf "$build/corpus" "$build/seeds"
mkdir -p "$build/corpus" "$build/seeds"
"$build/make_state_seeds" "$build/seeds"
cd "$build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./fuzz_state_chunk -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
  corpus seeds
