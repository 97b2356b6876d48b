#!/bin/bash
# Clicks the real program's web links and its products window under Xvfb,
# with a recording xdg-open first on PATH, and checks the addresses handed
# over byte for byte. No browser is started.
set -u
app=$1 work=$2
rm -rf "$work" && mkdir -p "$work/bin" "$work/opened"
export VELKO_E2E_OPENED="$work/opened"
cat > "$work/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
# Keeps each call's arguments exactly as received: call-N holds the first
# argument without a trailing newline, argc-N how many there were.
n=$(ls "$VELKO_E2E_OPENED" | grep -c '^call-')
printf '%s' "$#" > "$VELKO_E2E_OPENED/argc-$n"
printf '%s' "$1" > "$VELKO_E2E_OPENED/call-$n"
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*" >&2; }

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT

main=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$pid" --name 'Velko' | head -1)
if [ -z "$main" ]; then
  echo "FAIL: main window never appeared" >&2
  exit 1
fi
sleep 1

click() {  # window, x, y: a real press and release at that point of the window
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.3
  xdotool click 1
}

# Hover under the real pointer. Bold text of the light link colour fills
# more of the Help link's place than normal text: count its light pixels.
ink() {
  import -window "$main" -crop 46x18+710+15 +repage "$work/ink.png" 2>/dev/null
  convert "$work/ink.png" -channel G -separate -threshold 50% -format '%[fx:int(mean*w*h+0.5)]' info:
}
hover() {  # x, y in the window
  xdotool mousemove --window "$main" "$1" "$2"
  sleep 0.5
}
hover 600 5  # the bare band above the links
normal=$(ink)
hover 725 24
bold=$(ink)
if [ "$bold" -gt "$normal" ]; then pass "Help turns bold under the pointer ($normal -> $bold light pixels)"
else fail "Help did not turn bold under the pointer ($normal -> $bold light pixels)"; fi
hover 600 5
back=$(ink)
if [ "$back" = "$normal" ]; then pass "Help is normal again over the background"
else fail "Help over the background: $back light pixels, expected $normal"; fi
# The share strip takes no part in the hover rules: straight from Help onto
# it, and along it, Help stays as it was.
hover 725 24
hover $((264 + 40)) 428
hover $((264 + 200)) 428
kept=$(ink)
if [ "$kept" = "$bold" ]; then pass "moves over the share strip leave the links' weights alone"
else fail "after moves over the share strip Help shows $kept light pixels, expected $bold (bold)"; fi
hover 600 5

calls=0
expect_opened() {  # what, expected address: the next call of xdg-open
  local what=$1 expected=$2 file="$work/opened/call-$calls"
  for _ in $(seq 50); do [ -e "$work/opened/argc-$calls" ] && [ -e "$file" ] && break; sleep 0.2; done
  sleep 0.2
  if [ ! -e "$file" ]; then
    fail "$what: xdg-open was not called"
    return
  fi
  calls=$((calls + 1))
  if [ "$(cat "$work/opened/argc-$((calls - 1))")" != 1 ]; then
    fail "$what: xdg-open got $(cat "$work/opened/argc-$((calls - 1))") arguments, expected 1"
  elif cmp -s "$file" <(printf '%s' "$expected"); then
    pass "$what opened $expected"
  else
    fail "$what: xdg-open got '$(cat "$file")', expected '$expected'"
  fi
}

products_windows() {
  xdotool search --onlyvisible --name '^About Other Norvale LLC Products$' 2>/dev/null | wc -l
}

# Main window links (positions of the labels in the window, at design size).
click "$main" 718 24; expect_opened Help 'http://www.larkbyte.com/velko-crc32/help.html'
# A double-click is one click and a double-click: one page.
xdotool mousemove --window "$main" 718 24
sleep 0.3
xdotool click --repeat 2 --delay 60 1
expect_opened 'Help double-clicked' 'http://www.larkbyte.com/velko-crc32/help.html'
click "$main" 526 24; expect_opened Update 'http://www.larkbyte.com/download.html'
click "$main" 112 24; expect_opened Website 'http://www.larkbyte.com/'
click "$main" 662 24
expect_opened Donate 'https://www.paypal.com/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=LB7QX4VELKO32'

# Products opens one window, and a second click keeps it at one.
click "$main" 590 24
products=$(timeout 20 xdotool search --sync --onlyvisible --name '^About Other Norvale LLC Products$' | head -1)
if [ -n "$products" ]; then pass "Products opened its window"; else fail "Products: no products window"; fi
click "$main" 590 24
sleep 1
n=$(products_windows)
if [ "$n" = 1 ]; then pass "Products twice: one window"; else fail "Products twice: $n windows"; fi
[ -n "$products" ] || { echo "e2e links: $passed passed, $failed failed"; exit 1; }

# The products window's two links.
sleep 0.5
click "$products" 22 8; expect_opened 'product link' 'http://www.pennanttext.com/'
click "$products" 630 8; expect_opened 'maker link' 'http://www.larkbyte.com/'

# Exit closes the main window only; the program ends with the last window.
# The products window overlaps the main one: bring the main one forward.
xdotool windowraise "$main"
sleep 0.5
click "$main" 700 428
for _ in $(seq 50); do
  main_left=$(xdotool search --all --onlyvisible --pid "$pid" --name 'Velko' 2>/dev/null | wc -l)
  [ "$main_left" = 0 ] && break
  sleep 0.2
done
if [ "$main_left" != 0 ]; then
  fail "Exit did not close the main window"
elif kill -0 "$pid" 2>/dev/null && [ "$(products_windows)" = 1 ]; then
  pass "products window stays open after Exit"
else
  fail "products window did not outlive the main window's Exit"
fi
import -window root "$work/products.png" 2>/dev/null
click "$products" 704 60
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then fail "program still running after its last window closed"; else pass "program ended with its last window"; fi

extra=$(ls "$work/opened" | grep -c '^call-')
if [ "$extra" = "$calls" ]; then pass "no other address opened"; else fail "$((extra - calls)) unexpected openings"; fi

echo "e2e links: $passed passed, $failed failed"
[ "$failed" = 0 ]
