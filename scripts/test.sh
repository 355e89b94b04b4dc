#!/usr/bin/env bash
# Builds both configurations and runs every test in each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
status=0
for config in release check; do
  "$root/scripts/build.sh" "$config"
  echo "== tests ($config)"
  ctest --test-dir "$root/build/$config" -j "$(nproc)" --output-on-failure || status=1
done
exit $status
