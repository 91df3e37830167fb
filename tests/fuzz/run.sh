#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 20 s).
#   tests/fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIDERALUX_FUZZ=ON \
  -DSIDERALUX_TESTS=OFF -DSIDERALUX_BENCH=OFF >/dev/null
targets=$(for src in tests/fuzz/fuzz_*.cpp; do basename "$src" .cpp; done)
# shellcheck disable=SC2086
cmake --build "$dir" -j "$(nproc)" --target $targets
status=0
for t in $targets; do
  work=$(mktemp -d)
  cp tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s"
  if ! "$dir/tests/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 \
      "$work" >"$dir/$t.log" 2>&1; then
    echo "fuzz: $t FAILED"; tail -40 "$dir/$t.log"; status=1
  fi
  rm -rf "$work"
done
exit $status
