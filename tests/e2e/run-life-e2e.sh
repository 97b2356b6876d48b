#!/bin/bash
# The window's whole life, ended by its own buttons, as a person lives it:
# start, Browse and Escape, Exit; then again with the products window open,
# which outlives Exit until it is closed. Each time the program must end by
# itself with status 0. Then ended by a signal during a signature check: it
# ends as the signal would, leaving nothing behind. In the address and
# undefined-behaviour sanitizers' build any report (a slot run on a button
# that is being destroyed, memory used after it was freed, a leak at the
# end) makes that status other than 0, and what the program said is shown.
#   run-life-e2e.sh PROGRAM WORK_DIR
set -u
app=$1 work=$2
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
# A private copy (with the animation it loads from its folder), so that
# nothing ending programs by name on a shared machine ends this one.
cp "$app" "$work/life-window"
cp "$(dirname "$app")/busy.gif" "$work/" 2>/dev/null
app="$work/life-window"

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

click() {  # window, x, y: a real press and release at that point of the window
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.3
  xdotool click 1
}

visible() {  # title regex: how many such windows are on the screen
  xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l
}

wait_for() {  # title regex; prints the window's id
  timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}

wait_gone() {  # title regex
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(visible "$1")" = 0 ] && return 0
    sleep 0.2
  done
  return 1
}

MAIN='^Velko-Quorbit' DIALOG='^Open File$' PRODUCTS='^About Other Norvale LLC Products$'

# Browse opens the file chooser; Escape closes it and leaves the window as it was.
browse_and_escape() {  # main window, life
  click "$1" 712 200
  local dialog
  dialog=$(wait_for "$DIALOG")
  if [ -z "$dialog" ]; then
    fail "$2: Browse showed no file chooser"
    return
  fi
  pass "$2: Browse showed the file chooser"
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  sleep 0.3
  xdotool key Escape
  if wait_gone "$DIALOG"; then pass "$2: Escape closed it"; else fail "$2: Escape left the file chooser open"; fi
  # Asked while the chooser's window is being destroyed, xdotool can miss
  # every window for a moment: a main window that stays is seen within 2 s.
  local i
  for ((i = 0; i < 10; i++)); do [ "$(visible "$MAIN")" = 1 ] && break; sleep 0.2; done
  [ "$(visible "$MAIN")" = 1 ] || fail "$2: the main window went with the file chooser"
  sleep 0.5
}

# The program ends by itself, with status 0, within 30 s.
expect_clean_end() {  # life, log
  local i status
  for ((i = 0; i < 150; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1: still running 30 s after its last window closed"
    return
  fi
  wait "$pid"
  status=$?
  if [ "$status" = 0 ]; then
    pass "$1: the program ended with status 0"
  else
    fail "$1: the program ended with status $status; it said:"
    cat "$2" >&2
    # A sanitizer told to write its reports elsewhere names them by process.
    local reports
    reports=$(sed -n 's/.*log_path=\([^:]*\).*/\1/p' <<<"${UBSAN_OPTIONS:-} ${ASAN_OPTIONS:-}" | head -1)
    [ -z "$reports" ] || cat "$reports.$pid" 2>/dev/null >&2
  fi
  pid=
}

# 1. Start, Browse, Escape, Exit.
"$app" 2>"$work/life-1.log" &
pid=$!
main=$(wait_for "$MAIN")
if [ -n "$main" ]; then
  sleep 1
  browse_and_escape "$main" "first life"
  click "$main" 700 428 # Exit
  if wait_gone "$MAIN"; then pass "first life: Exit closed the window"; else fail "first life: Exit left the window"; fi
  expect_clean_end "first life" "$work/life-1.log"
else
  fail "first life: the main window never appeared"
fi

# 2. Start, the products window, Browse, Escape, Exit (the products window
#    stays), then the products window's own close button.
[ -z "$pid" ] || kill "$pid" 2>/dev/null
"$app" 2>"$work/life-2.log" &
pid=$!
main=$(wait_for "$MAIN")
if [ -n "$main" ]; then
  sleep 1
  click "$main" 590 24 # Products
  products=$(wait_for "$PRODUCTS")
  if [ -n "$products" ]; then pass "second life: Products opened its window"; else fail "second life: no products window"; fi
  xdotool windowraise "$main"
  sleep 0.5
  browse_and_escape "$main" "second life"
  xdotool windowraise "$main"
  sleep 0.5
  click "$main" 700 428 # Exit
  if wait_gone "$MAIN"; then pass "second life: Exit closed the main window"; else fail "second life: Exit left the main window"; fi
  if [ -n "$products" ]; then
    if kill -0 "$pid" 2>/dev/null && [ "$(visible "$PRODUCTS")" = 1 ]; then
      pass "second life: the products window outlived Exit"
    else
      fail "second life: the products window did not outlive Exit"
    fi
    click "$products" 704 60 # its close button
  fi
  expect_clean_end "second life" "$work/life-2.log"
else
  fail "second life: the main window never appeared"
fi

# 3. A signal while the list beside the file has its signature checked:
#    the program ends as that signal ends it, and leaves neither the check's
#    temporary folder nor the verifier (in a process group of its own)
#    behind. The verifier here never answers; it says who it is and waits.
mkdir -p "$work/signed/bin" "$work/signed/tmp"
printf abc >"$work/signed/a.iso"
(cd "$work/signed" && sha256sum a.iso >SHA256SUMS)
printf 'not really a signature\n' >"$work/signed/SHA256SUMS.sig"
printf '#!/bin/sh\necho $$ > "%s"\nexec sleep 60\n' "$work/signed/gpgv.pid" >"$work/signed/bin/gpgv"
chmod +x "$work/signed/bin/gpgv"
for sig in TERM INT HUP; do
  rm -f "$work/signed/gpgv.pid"
  # As a shell in a terminal starts it: every such signal at its default.
  env --default-signal=INT,TERM,HUP TMPDIR="$work/signed/tmp" PATH="$work/signed/bin:/usr/bin:/bin" \
    "$app" "$work/signed/a.iso" 2>"$work/life-$sig.log" &
  pid=$!
  for ((i = 0; i < 150; i++)); do
    [ -s "$work/signed/gpgv.pid" ] && break
    sleep 0.2
  done
  gpgv=$(cat "$work/signed/gpgv.pid" 2>/dev/null)
  if [ -z "$gpgv" ]; then
    fail "SIG$sig: the list's signature was never checked"
    kill "$pid" 2>/dev/null
    pid=
    continue
  fi
  kill -s "$sig" "$pid"
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$sig: still running 10 s after the signal"
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid"
  status=$?
  pid=
  want=$((128 + $(kill -l "$sig")))
  if [ "$status" = "$want" ]; then pass "SIG$sig ended the program as it would"; else
    fail "SIG$sig: status $status, not $want; it said:"
    cat "$work/life-$sig.log" >&2
  fi
  if [ -z "$(ls -A "$work/signed/tmp")" ]; then pass "SIG$sig: no temporary folder left"; else
    fail "SIG$sig: left $(ls "$work/signed/tmp")"
  fi
  if kill -0 "$gpgv" 2>/dev/null; then
    fail "SIG$sig: the verifier still runs"
    kill -9 "$gpgv"
  else
    pass "SIG$sig: the verifier is gone"
  fi
done

echo "e2e life: $passed passed, $failed failed"
[ "$failed" = 0 ]
