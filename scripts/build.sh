#!/usr/bin/env bash
# Builds one configuration: release (optimised, what users run) or check (sanitizers),
# every target or only the targets named after it.
# Usage: scripts/build.sh release|check [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
shift || true
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
case $config in
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE=OFF -DOSTREL_BUILD_BENCHMARKS=ON) ;;
  check) flags=(-DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g") ;;
  *) echo "unknown configuration $config" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$config" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$root/build/$config" -j "$(nproc)" ${targets[@]+"${targets[@]}"}
