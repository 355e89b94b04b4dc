#!/usr/bin/env bash
# Runs one protocol session: feeds NAME.in to the server and compares standard output with
# NAME.out byte for byte and the exit status with the expected one. A session without
# NAME.in has NAME.in.sh instead, which writes its request stream (one too long to keep);
# the server then reads that from a file as it reads any other.
set -u
server=$1
session=$2
expected_status=$3
actual=$(mktemp)
input=$session.in
trap 'rm -f "$actual"; [ "$input" = "$session.in" ] || rm -f "$input"' EXIT
if [ ! -e "$input" ]; then
  input=$(mktemp)
  if ! bash "$session.in.sh" >"$input"; then
    echo "$session.in.sh failed"
    exit 1
  fi
fi
"$server" <"$input" >"$actual"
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
