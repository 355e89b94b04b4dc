#!/usr/bin/env bash
# Builds both configurations, runs every test in each, then runs each fuzz target for a
# short time (OSTREL_FUZZ_SECONDS per target, default 60; 0 skips fuzzing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" all
status=0
for config in release check; do
  "$root/scripts/build.sh" "$config"
  echo "== tests ($config)"
  ctest --test-dir "$root/build/$config" -j "$(nproc)" --output-on-failure || status=1
done
seconds=${OSTREL_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
  "$root/scripts/fuzz.sh" "$seconds" || status=1
fi
exit $status
