#!/bin/bash
# The Windows program under Wine on an X screen, used as a person would: it
# is started with a file (and with two, as the file manager's action starts
# it), its window is found by its title, the checksums it shows are read
# through its copy buttons and the X clipboard (Wine shares it), a checksum
# is put on the clipboard and pasted with its Paste button, colours are read
# from screen pixels, and Exit must end it with status 0. Every checksum is
# compared with python3's zlib and hashlib. Windows composes layered windows
# itself; Wine leaves that to the X server's compositing manager, so one runs
# here, and the shadow's blue is looked for beside and below the window.
#   run-windows-e2e.sh PROGRAM.exe WORK_DIR
# Wine's settings (WINEPREFIX, WINEDEBUG) come from the environment.
set -u
app=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
# A private copy (with the animation it loads from its folder), so that
# nothing ending programs by name on a shared machine ends this one.
cp "$app" "$work/e2e-window.exe"
cp "$(dirname "$app")/busy.gif" "$work/" 2>/dev/null
passed=0 failed=0
pid= clip= compositor=

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  import -silent -window root "$work/failure-$failed.png" 2>/dev/null
  echo "FAIL: $1 (screen: $work/failure-$failed.png)" >&2
}
cleanup() {
  [ -n "$clip" ] && kill $clip 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
}
trap cleanup EXIT

xcompmgr >/dev/null 2>&1 &
compositor=$!

# One Wine server for all the runs: starting it costs seconds.
wineserver -p

crc_of() {
  python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"
}
sha256_of() {
  python3 -c 'import hashlib, sys; print(hashlib.sha256(open(sys.argv[1], "rb").read()).hexdigest())' "$1"
}
random_file() {  # path, size
  python3 -c 'import os, sys; open(sys.argv[1], "wb").write(os.urandom(int(sys.argv[2])))' "$1" "$2"
}

runs=0
start_app() {  # arguments; the program runs in the work folder
  runs=$((runs + 1))
  (cd "$work" && exec wine ./e2e-window.exe "$@") >"$work/program-$runs.log" 2>&1 &
  pid=$!
}

# Waits for the main window, found by its title (the shadow's strips, owned
# by it, carry its name without the version); checks its design size; sets
# ox, oy.
TITLE_RE='^Velko-Quorbit  v[0-9]+\.[0-9]+\.[0-9]+$'
wait_window() {
  local i id name
  for ((i = 0; i < 150; i++)); do
    id=$(xdotool search --onlyvisible --name "$TITLE_RE" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.2
  done
  if [ -z "$id" ]; then
    fail "run $runs: no window appeared within 30 s"
    return 1
  fi
  name=$(xdotool getwindowname "$id")
  pass "run $runs: the window appears with its title \"$name\""
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$id")
  eval "$geometry"  # X Y WIDTH HEIGHT
  ox=$X oy=$Y
  if [ "$WIDTH" = 761 ] && [ "$HEIGHT" = 449 ]; then pass "run $runs: the window has its design size"
  else fail "run $runs: the window is ${WIDTH}x$HEIGHT, expected 761x449"; fi
}

click() {  # x y in the window; then the pointer leaves it
  xdotool mousemove $((ox + $1)) $((oy + $2)) click 1 sleep 0.2 mousemove 0 0
}

pixel() {  # x y in the window: "R G B" of the screen
  import -silent -window root -crop 1x1+$((ox + $1))+$((oy + $2)) -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

# Button centres and a point inside each result box, right of its text.
COPY="684 240" COPY2="684 320" PASTE="684 360" EXIT="712 428"
COMPARE_BOX="640 320"
# Inside the clipboard box, above and right of the text a long checksum fills it with.
CLIPBOARD_EDGE="660 348"
GREEN="0 255 0" RED="255 0 0"

# The text a copy button puts on the clipboard; the checksum is computed
# after the window appears, so this asks again for up to 20 s.
expect_copied() {  # label, button, expected text
  local i got=
  for ((i = 0; i < 40; i++)); do
    printf 'none' | xclip -selection clipboard -i -loops 1 &
    local owner=$!
    sleep 0.2
    click $2
    sleep 0.3
    got=$(xclip -selection clipboard -o 2>/dev/null)
    kill "$owner" 2>/dev/null
    wait "$owner" 2>/dev/null
    [ "$got" = "$3" ] && break
    sleep 0.2
  done
  if [ "$got" = "$3" ]; then pass "$1: $got"; else fail "$1: window shows \"$got\", expected \"$3\""; fi
}

# Clearly blue, with the grey screen showing through (a strip drawn without
# its alpha is blue on black).
is_shadow() {  # x y in the window
  local r g b
  read -r r g b < <(pixel "$1" "$2")
  ((b > r + 50 && b > g + 50 && r >= 40))
}

# A colour that may take a moment (a digest of the file under Wine).
expect_pixel() {  # label, point, expected "R G B"
  local i got=
  for ((i = 0; i < 50; i++)); do
    got=$(pixel $2)
    [ "$got" = "$3" ] && break
    sleep 0.2
  done
  if [ "$got" = "$3" ]; then pass "$1"; else fail "$1: pixel is ($got), expected ($3)"; fi
}

# Puts text on the X clipboard and clicks Paste. The new owner takes the
# clipboard from the old one (which then ends). Wine reads the X selection
# again only when its last reading is two seconds old.
paste_text() {
  printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
  clip="$clip $!"
  local i
  for ((i = 0; i < 25; i++)); do
    [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ] && break
    sleep 0.2
  done
  sleep 2.5
  click $PASTE
}

# Exit ends the program by itself, with status 0.
exit_by_button() {
  click $EXIT
  local i status
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "run $runs: still running 20 s after Exit"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  else
    wait "$pid"
    status=$?
    if [ "$status" = 0 ]; then pass "run $runs: Exit ends the program with status 0"
    else fail "run $runs: Exit ended the program with status $status"; cat "$work/program-$runs.log" >&2; fi
  fi
  pid=
}

random_file "$work/data.bin" 1000003    # not a multiple of any block size
cp "$work/data.bin" "$work/same.bin"
random_file "$work/other.bin" 70001
data_crc=$(crc_of "$work/data.bin")
other_crc=$(crc_of "$work/other.bin")
data_sha=$(sha256_of "$work/data.bin")
wrong_sha=$(python3 -c 'import sys; s=sys.argv[1]; print(s[:10] + ("1" if s[10] == "0" else "0") + s[11:])' "$data_sha")

# 1. A file named on the command line, with a blank and letters outside any
#    ANSI code page in its name (read from the wide command line); a download
#    page's SHA-256 of it pasted: green, with one digit changed: red.
named="$work/Ωμέγα данные.bin"
cp "$work/data.bin" "$named"
start_app "$(basename "$named")"
if wait_window; then
  import -silent -window root "$work/shot-start.png"
  # The shadow is 7 pixels deep beyond the right and bottom edges.
  shadow_shown() { is_shadow 762 224 && is_shadow 380 450 && ! is_shadow 775 224; }
  for ((i = 0; i < 25; i++)); do shadow_shown && break; sleep 0.2; done
  if shadow_shown; then pass "the shadow lies beside and below the window"
  else fail "no blue shadow beside and below the window"; fi
  expect_copied "the file's CRC-32 through the copy button" "$COPY" "$data_crc"
  paste_text "$data_sha"
  expect_pixel "a pasted SHA-256 of the file is green" "$CLIPBOARD_EDGE" "$GREEN"
  import -silent -window root "$work/shot-sha256.png"
  paste_text "$wrong_sha"
  expect_pixel "a pasted SHA-256 with one digit changed is red" "$CLIPBOARD_EDGE" "$RED"
  exit_by_button
fi

# 2. Two files, as the file manager's action passes them: the second is
#    compared with the first, green when identical, red when not.
for case in "same.bin $data_crc $GREEN identical" "other.bin $other_crc $RED different"; do
  read -r second crc r g b words <<<"$case"
  start_app --files data.bin "$second"
  if wait_window; then
    expect_copied "the second file's CRC-32 ($words)" "$COPY2" "$crc"
    expect_pixel "the $words second file is $([ "$r" = 0 ] && echo green || echo red)" "$COMPARE_BOX" "$r $g $b"
    import -silent -window root "$work/shot-$words.png"
    exit_by_button
  fi
done

echo "windows e2e: $passed passed, $failed failed"
((failed == 0))
