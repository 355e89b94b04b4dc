#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers and runs each for a while.
# Usage: scripts/fuzz.sh [seconds per target, default $OSTREL_FUZZ_SECONDS or 60]
# Fails on a crash, hang, leak or sanitizer report; the input that found it is kept as
# build/fuzz/NAME-crash-* (or -leak-, -timeout-) and replays with build/fuzz/tests/fuzz/NAME_fuzzer FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${OSTREL_FUZZ_SECONDS:-60}}
# At most four build jobs: the machines this runs on are shared.
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOSTREL_SANITIZE=ON -DOSTREL_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs"
status=0
for target in "$build"/tests/fuzz/*_fuzzer; do
  name=$(basename "$target" _fuzzer)
  corpus="$root/tests/fuzz/corpus/$name"
  work=$(mktemp -d)
  echo "== fuzzing $name for ${seconds}s"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 -artifact_prefix="$build/$name-")
  [ -f "$root/tests/fuzz/$name.dict" ] && args+=(-dict="$root/tests/fuzz/$name.dict")
  if ! "$target" "${args[@]}" "$work" "$corpus" >"$build/$name.log" 2>&1; then
    echo "fuzzer $name found a problem:"; tail -n 40 "$build/$name.log"; status=1
  fi
  rm -rf "$work"
done
exit $status
