#!/usr/bin/env bash
# Builds the optimised server and runs it on the example session, showing the transcript.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release >/dev/null
session="$root/examples/session.txt"
echo "== request ($session)"
cat "$session"
echo "== reply"
"$root/build/release/server/ostrel-server" <"$session"
