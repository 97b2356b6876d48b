#!/bin/bash
# Starts the real program under Xvfb, with and without a file argument, and
# lets the probe look at its window.
set -u
app=$1 probe=$2 work=$3
mkdir -p "$work"
printf 'abc' > "$work/abc.txt"

check() {  # expectation, then the program's arguments
  local expect=$1; shift
  "$app" "$@" &
  local pid=$!
  "$probe" "$expect" "$work/shot-$expect.png"
  local rc=$?
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $rc
}

check enabled "$work/abc.txt" || exit 1
check disabled || exit 1
echo "e2e: 2 passed, 0 failed"
