#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "server", those that building the
# server and scripts/run-example.sh need (python3 drives its query runs); with "all" (the
# default), those and
# the test toolchain: clang with its sanitizer runtime for the fuzz targets, GoogleTest
# and Google Benchmark (scripts/test.sh).
# Usage: scripts/deps.sh [server|all]
set -euo pipefail
server=(cmake ninja-build g++ bison flex libxml2-dev pkg-config python3)
tests=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev)
case ${1:-all} in
  server) packages=("${server[@]}") ;;
  all) packages=("${server[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [server|all]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
