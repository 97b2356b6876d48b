#!/bin/bash
# The real program's drop shadow on an X screen, read back from the screen's
# pixels: with a compositing manager the blue shadow lies beside and below
# the window, follows it and goes when the window is unmapped; without one
# there are no strips, and one that starts later brings the shadow.
set -u
app=$1 work=$2
mkdir -p "$work"
failures=0 passes=0
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; pids=(); }
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

shot() { import -window root "$work/screen.png" 2>/dev/null; }
# "r g b" of one screen pixel in the last shot.
pixel() { convert "$work/screen.png" -crop "1x1+$1+$2" -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
is_blue() {  # x y: clearly blue against a neutral background
  local r g b
  read -r r g b < <(pixel "$1" "$2")
  ((b > r + 50 && b > g + 50))
}
# Waits up to 10 s until the condition (a command) holds on a fresh shot.
wait_for() {
  for _ in $(seq 40); do
    shot
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

start_app() {
  QT_QPA_PLATFORM=xcb "$app" &
  app_pid=$!
  pids+=("$app_pid")
  win=""
  for _ in $(seq 80); do
    for id in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if ((WIDTH > 100 && HEIGHT > 100)); then win=$id; return 0; fi
    done
    sleep 0.25
  done
  return 1
}
geometry() { eval "$(xdotool getwindowgeometry --shell "$win")"; }
# The pixels next to the form's right edge and below its bottom edge.
shadow_shown() { is_blue $((X + WIDTH + 1)) $((Y + HEIGHT / 2)) && is_blue $((X + WIDTH / 2)) $((Y + HEIGHT + 1)); }
shadow_absent() { ! is_blue $((X + WIDTH + 1)) $((Y + HEIGHT / 2)) && ! is_blue $((X + WIDTH / 2)) $((Y + HEIGHT + 1)); }
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
start_compositor() { xcompmgr & cm_pid=$!; pids+=("$cm_pid"); sleep 1; }
stop_compositor() { kill "$cm_pid"; wait "$cm_pid" 2>/dev/null; }

# 1. Compositing manager first, then the program.
start_compositor
start_app || { echo "FAIL: window never appeared" >&2; exit 1; }
geometry
if wait_for shadow_shown; then pass "blue shadow beside and below the window"; else fail "no shadow at the window's right and bottom edges"; fi
# Nothing blue far from the edges: the shadow is only Depth pixels thick.
shot
if ! is_blue $((X + WIDTH + 12)) $((Y + HEIGHT / 2)); then pass "shadow ends 7 pixels from the edge"; else fail "blue far right of the window"; fi
cp "$work/screen.png" "$work/shadow-shown.png"

old_x=$X old_y=$Y
# Far enough that the old shadow place lies outside the moved window.
xdotool windowmove "$win" 40 50
sleep 0.3
geometry
if ((X == old_x && Y == old_y)); then fail "window did not move"; fi
if wait_for shadow_shown; then pass "shadow followed the move"; else fail "shadow not at the moved window"; fi
if ! is_blue $((old_x + WIDTH + 1)) $((old_y + HEIGHT / 2)); then
  pass "old shadow place cleared"
else
  fail "shadow left behind at the old place"
fi
cp "$work/screen.png" "$work/shadow-moved.png"

xdotool windowunmap "$win"
if wait_for shadow_absent; then pass "shadow gone with the unmapped window"; else fail "shadow stays after unmapping"; fi
xdotool windowmap "$win"
if wait_for shadow_shown; then pass "shadow back with the mapped window"; else fail "shadow missing after mapping again"; fi

# The products window has a blue shadow of its own.
xdotool mousemove --window "$win" 590 24 click 1
products=$(timeout 20 xdotool search --sync --onlyvisible --name '^About Other Norvale LLC Products$' | head -1)
if [ -n "$products" ]; then
  main_win=$win win=$products
  geometry
  if wait_for shadow_shown; then pass "blue shadow beside and below the products window"; else fail "no shadow at the products window's edges"; fi
  cp "$work/screen.png" "$work/shadow-products.png"
  win=$main_win
else
  fail "the products window did not open"
fi
cleanup

# 2. No compositing manager: no strips, the program runs on; one that starts
# later brings the shadow, and its end takes the strips away again.
start_app || { echo "FAIL: window never appeared" >&2; exit 1; }
geometry
sleep 1
shot
if shadow_absent && (($(visible_windows) == 1)); then pass "no strips without a compositing manager"; else fail "strips shown without a compositing manager"; fi
start_compositor
if wait_for shadow_shown; then pass "shadow appears when a compositing manager starts"; else fail "no shadow after the compositing manager started"; fi
stop_compositor
sleep 1.5
if (($(visible_windows) == 1)) && kill -0 "$app_pid"; then pass "strips gone with the compositing manager, program still running"; else fail "strips left or program gone after the compositing manager stopped"; fi
# A compositing manager that comes while the window is away: its shadow is
# there as soon as the window is back, at the same size.
xdotool windowunmap "$win"
sleep 0.5
start_compositor
xdotool windowmap "$win"
sleep 0.3
geometry
if wait_for shadow_shown; then pass "shadow there when the window comes back after the compositing manager started"; else fail "no shadow on a window that came back after the compositing manager started"; fi
cleanup

echo "shadow e2e: $passes passed, $failures failed"
((failures == 0))
