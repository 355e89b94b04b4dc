#!/usr/bin/env bash
# Runs one protocol session: feeds NAME.in to the server and compares standard output with
# NAME.out byte for byte and the exit status with the expected one.
set -u
server=$1
session=$2
expected_status=$3
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$server" <"$session.in" >"$actual"
status=$?
ok=1
if ! cmp -s "$actual" "$session.out"; then
  echo "reply differs from $session.out:"
  diff -u "$session.out" "$actual" | head -n 60
  ok=0
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  ok=0
fi
[ $ok = 1 ]
