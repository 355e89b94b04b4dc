#!/usr/bin/env bash
# Builds one configuration: release (optimised, what users run) or check (sanitizers),
# every target or only the targets named after it. server is the release configuration,
# in the same directory, configured without the tests and benchmarks, so that GoogleTest
# and Google Benchmark need not be installed; a later release build turns them on again
# and reuses what server built.
# Usage: scripts/build.sh release|check|server [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
shift || true
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
case $config in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF -DOSTREL_BUILD_TESTS=ON -DOSTREL_BUILD_BENCHMARKS=ON) ;;
  server) flags=(-DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCHMARKS=OFF) ;;
  check) flags=(-DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_BUILD_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g") ;;
  *) echo "unknown configuration $config" >&2; exit 2 ;;
esac
dir=$config
[ "$config" = server ] && dir=release
cmake -S "$root" -B "$root/build/$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$root/build/$dir" -j "$(nproc)" ${targets[@]+"${targets[@]}"}
