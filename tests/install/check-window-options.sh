#!/bin/bash
# The window program's --help and --version print to standard output and
# exit 0 without a display; a malformed --files is a usage error (2) on
# standard error; output that cannot be written fails (1).
# Usage: check-window-options.sh VELKO_CRC32 VERSION
set -u
program=$1 version=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No display of any kind: a window could not open, so none may be needed.
run() {  # args...: sets rc, out, err
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" > "$work/out" 2> "$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run --help
[ "$rc" -eq 0 ] || fail "--help exited $rc: $err"
[ -z "$err" ] || fail "--help wrote to standard error: $err"
head -n 1 <<< "$out" | grep -q '^Usage: velko-crc32 ' || fail "--help's first line: $(head -n 1 <<< "$out")"
for option in --files --version -- ./--help; do
  grep -qF -- "$option" <<< "$out" || fail "--help does not mention $option"
done

run --version
[ "$rc" -eq 0 ] || fail "--version exited $rc: $err"
[ -z "$err" ] || fail "--version wrote to standard error: $err"
[ "$out" = "velko-crc32 (Velko-Quorbit) $version" ] || fail "--version printed: $out"

# The help asked for next to a file: the first argument decides.
run --help /nonexistent
[ "$rc" -eq 0 ] && [ -n "$out" ] || fail "--help with a file after it exited $rc"

for args in "--files" "--files a b c"; do
  # shellcheck disable=SC2086
  run $args
  [ "$rc" -eq 2 ] || fail "'$args' exited $rc, not 2"
  [ -z "$out" ] || fail "'$args' wrote to standard output: $out"
  grep -q "^velko-crc32: --files takes one or two files" <<< "$err" || fail "'$args' said: $err"
  grep -q "velko-crc32 --help" <<< "$err" || fail "'$args' does not point at --help: $err"
done

if [ -w /dev/full ]; then
  env -u DISPLAY -u QT_QPA_PLATFORM "$program" --help > /dev/full 2> "$work/err"
  rc=$?
  [ "$rc" -eq 1 ] || fail "--help to a full disk exited $rc, not 1"
  grep -q "write error" "$work/err" || fail "--help to a full disk said: $(cat "$work/err")"
fi

if ((failures)); then
  echo "window options: $failures failure(s)"
  exit 1
fi
echo "window options: all checks passed"
