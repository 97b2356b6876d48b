#!/bin/bash
# Uses the real program under Xvfb as a person would: starts it with and
# without a file, clicks its buttons (xdotool), types into its file dialogs,
# reads the checksums it shows through its copy buttons and the clipboard, and
# looks at screen pixels. Every checksum is compared with python3's zlib.crc32.
#   run-e2e.sh PROGRAM PROBE WORK_DIR [CLI]
# CLI (velko-crc32sum) only times the reading of a large file here, so the
# nested-Browse check gets a file that is still being read when it needs it.
set -u
app=$1 probe=$2 work=$3 cli=${4:-}
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
passed=0 failed=0
pid=
# A private copy of the program (with the animation it loads from its folder),
# so that nothing ending programs by name on a shared machine ends this one.
cp "$app" "$work/e2e-window"
cp "$(dirname "$app")/busy.gif" "$work/" 2>/dev/null
app="$work/e2e-window"

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  "$probe" shot "$work/failure-$failed.png"
  echo "FAIL: $1 (screen: $work/failure-$failed.png)" >&2
}
finish() {
  stop_app
  echo "e2e: $passed passed, $failed failed"
  ((failed == 0))
  exit
}

# The checksum as the window shows it by default (lower case).
crc_of() {
  python3 -c 'import sys, zlib
with open(sys.argv[1], "rb") as f:
    crc = 0
    while chunk := f.read(1 << 20):
        crc = zlib.crc32(chunk, crc)
print("%08x" % crc)' "$1"
}

random_file() {  # path, size
  python3 -c 'import os, sys; open(sys.argv[1], "wb").write(os.urandom(int(sys.argv[2])))' "$1" "$2"
}

runs=0
start_app() {
  runs=$((runs + 1))
  (cd "$work" && exec "$app" "$@") 2>"$work/program-$runs.log" &
  pid=$!
}

# Ends the program; a program that ended by itself before is a failure.
stop_app() {
  [ -n "$pid" ] || return 0
  local status=0
  if kill "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null
  else
    wait "$pid" 2>/dev/null
    status=$?
    fail "the program ended by itself with status $status; its output:"
    cat "$work/program-$runs.log" >&2
  fi
  pid=
}

# Waits for the main window with Compare enabled|disabled; sets ox, oy.
wait_window() {  # expectation, name of the screenshot
  local origin
  origin=$("$probe" window "$1" "$work/shot-$2.png") || return 1
  read -r ox oy <<<"$origin"
}

# Clicks at a point of the window, then moves the pointer off it so no
# button keeps a hover timer running.
click() {
  xdotool mousemove $((ox + $1)) $((oy + $2)) click 1 sleep 0.2 mousemove 0 0
}

# Button centres and a point inside each result box, right of its text.
BROWSE="712 200" COPY="684 240" COMPARE="712 280" COPY2="684 320" PASTE="684 360"
VERIFY_BOX="640 240" COMPARE_BOX="640 320" CLIPBOARD_BOX="640 360"
# Inside the clipboard box, above and right of the text a long checksum fills it with.
CLIPBOARD_EDGE="660 348"

pixel() {  # x y in the window
  "$probe" pixel $((ox + $1)) $((oy + $2))
}

wait_for_window_named() {  # regex; prints the window id
  local i id
  for ((i = 0; i < 100; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

wait_until_gone() {  # window id
  local i
  for ((i = 0; i < 100; i++)); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.2
  done
  return 1
}

# Types a path into the open-file dialog with this title and accepts it.
choose_file() {  # dialog title, path
  local id
  id=$(wait_for_window_named "^$1\$") || { fail "no \"$1\" dialog appeared"; return 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null
  sleep 0.3
  xdotool type --delay 15 "$2"
  sleep 0.3
  xdotool key Return
  wait_until_gone "$id" || { fail "the \"$1\" dialog did not take $2"; return 1; }
}

# Dismisses the program's failure message box.
dismiss_message() {
  local id
  id=$(wait_for_window_named '^Velko-CRC32$') || return 1
  xdotool windowfocus --sync "$id" 2>/dev/null
  sleep 0.2
  xdotool key Return
  wait_until_gone "$id"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# Waits until the program has used (almost) no processor for 1.5 s.
wait_idle() {  # at most this many seconds
  local limit=$1 prev now quiet=0 i
  prev=$(cpu_ticks)
  for ((i = 0; i < limit * 2; i++)); do
    sleep 0.5
    now=$(cpu_ticks)
    if ((now - prev <= 2)); then
      quiet=$((quiet + 1))
      ((quiet >= 3)) && return 0
    else
      quiet=0
    fi
    prev=$now
  done
  return 1
}

# Waits until a clipboard owner started in the background says it owns the
# clipboard. Under the sanitizers on a busy machine it can take seconds to
# start; a click before then would paste an empty clipboard.
wait_owning() {  # the owner's log
  local i
  for ((i = 0; i < 600; i++)); do grep -q owning "$1" && return 0; sleep 0.1; done
  fail "the clipboard's owner did not start within 60 s ($1)"
  return 1
}

busy() {  # whether the program used the processor in the last 0.4 s
  local before
  before=$(cpu_ticks)
  sleep 0.4
  (($(cpu_ticks) - before > 2))
}

# The checksum the window shows, read through a copy button.
copied() {  # button position
  click $1
  sleep 0.3
  "$probe" clipboard
}

expect_copied() {  # label, button, expected text
  local got
  got=$(copied "$2")
  if [ "$got" = "$3" ]; then pass "$1: $got"; else fail "$1: window shows \"$got\", expected \"$3\""; fi
}

expect_pixel() {  # label, point, expected "R G B"
  local got
  got=$(pixel $2)
  if [ "$got" = "$3" ]; then pass "$1"; else fail "$1: pixel is ($got), expected ($3)"; fi
}

GREEN="0 255 0" RED="255 0 0"

random_file "$work/data.bin" 1000003    # not a multiple of any block size
cp "$work/data.bin" "$work/same.bin"
random_file "$work/other.bin" 70001
printf 'abc' > "$work/small.txt"
data_crc=$(crc_of "$work/data.bin")
other_crc=$(crc_of "$work/other.bin")
small_crc=$(crc_of "$work/small.txt")
[ "$small_crc" = 352441c2 ] || { echo "python3's zlib.crc32 is not the checksum this tests" >&2; exit 1; }

# A private session bus with the accessibility bus on it, as a desktop
# session has: a program started after it talks to screen readers there.
# Sets bus_pid and launcher; fails when no bus could be started.
start_access_bus() {
  read -r bus_address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
  [ -n "${bus_pid:-}" ] || return 1
  export DBUS_SESSION_BUS_ADDRESS=$bus_address QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
}
stop_access_bus() {
  kill "$launcher" 2>/dev/null
  wait "$launcher" 2>/dev/null
  kill "$bus_pid" 2>/dev/null
  unset DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON
}

# 1. A file named on the command line: its checksum through the copy button,
#    then Compare against a different file and against an identical one.
start_app "$work/data.bin"
if wait_window enabled startup; then
  pass "window centred at its design size, Compare enabled after the start-up checksum"
  expect_copied "start-up checksum through the copy button" "$COPY" "$data_crc"
  # A download page's SHA-256 of the file, pasted: green; one digit off: red.
  data_sha=$(python3 -c 'import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],"rb").read()).hexdigest())' "$work/data.bin")
  wrong_sha=$(python3 -c 'import sys; s=sys.argv[1]; print(s[:10] + ("1" if s[10] == "0" else "0") + s[11:])' "$data_sha")
  for case in "green $data_sha" "red $wrong_sha"; do
    read -r colour text <<< "$case"
    "$probe" own-clipboard "$text" >"$work/owner-sha.log" &
    wait_owning "$work/owner-sha.log"
    click $PASTE
    wait_idle 60
    if [ "$colour" = green ]; then
      expect_pixel "a pasted SHA-256 of the file is green" "$CLIPBOARD_EDGE" "$GREEN"
    else
      expect_pixel "a pasted SHA-256 with one digit changed is red" "$CLIPBOARD_EDGE" "$RED"
    fi
  done
  click $COMPARE
  if choose_file "Open File to verify" "$work/other.bin"; then
    wait_idle 60
    expect_copied "compared checksum through its copy button" "$COPY2" "$other_crc"
    expect_pixel "a different file is red" "$COMPARE_BOX" "$RED"
  fi
  click $COMPARE
  if choose_file "Open File to verify" "$work/same.bin"; then
    wait_idle 60
    expect_copied "identical file's checksum" "$COPY2" "$data_crc"
    expect_pixel "an identical file is green" "$COMPARE_BOX" "$GREEN"
  fi
else
  fail "window with a start-up checksum not seen"
fi
stop_app

# 2. Without a file; then a second Browse while a large file's checksum runs:
#    the small file's checksum must stay, with the clipboard box green.
size=$((256 << 20))
if [ -n "$cli" ]; then
  # Large enough that the command line tool needs about 4 s for it; the
  # window reads it more slowly still. A sparse file takes no disk space.
  # Each size is a new file: a file read once is served from memory after.
  while :; do
    rm -f "$work/timing.bin"
    truncate -s "$size" "$work/timing.bin"
    t0=$(date +%s%N)
    "$cli" "$work/timing.bin" >/dev/null
    ms=$((($(date +%s%N) - t0) / 1000000))
    ((ms >= 4000 || size >= (64 << 30))) && break
    size=$((size * 2))
  done
  rm -f "$work/timing.bin"
else
  size=$((8 << 30))
fi

start_app
if wait_window disabled plain; then
  pass "window centred at its design size, Compare disabled without a file"
  "$probe" own-clipboard "$small_crc" >"$work/owner.log" &
  owner=$!
  wait_owning "$work/owner.log"
  click $PASTE
  # The large file must still be being read when the second Browse comes; on
  # a machine that turned out faster than timed, try again with a larger one.
  overlapped=false
  for attempt in 1 2 3; do
    large="$work/large-$attempt.bin"
    truncate -s "$size" "$large"
    click $BROWSE
    choose_file "Open File" "$large" || break
    sleep 0.5
    if busy; then
      overlapped=true
      click $BROWSE
      if choose_file "Open File" "$work/small.txt"; then
        if wait_idle 240; then
          expect_copied "a Browse overtaken by a newer one leaves the newer checksum" "$COPY" "$small_crc"
          expect_pixel "the clipboard's matching checksum stays green" "$CLIPBOARD_BOX" "$GREEN"
        else
          fail "the program was still busy after 240 s"
        fi
      fi
      break
    fi
    echo "the large file's checksum ($((size >> 20)) MiB) had ended before the second Browse; again, larger"
    wait_idle 240
    rm -f "$large"
    size=$((size * 4))
  done
  $overlapped || fail "no large file's checksum lasted until the second Browse"
  kill "$owner" 2>/dev/null
  wait "$owner" 2>/dev/null
else
  fail "window without a file not seen"
fi
stop_app

# 3. A missing file on the command line (a message, no checksum), then a
#    Compare of a file that cannot be read: its box stays neutral.
unreadable="$work/unreadable.bin"
printf 'x' >"$unreadable"
chmod 000 "$unreadable"
if head -c 1 "$unreadable" >/dev/null 2>&1; then
  # Run as root, which reads any file on disk; this one is write-only for all.
  unreadable=/sys/bus/cpu/drivers_probe
fi
if [ ! -e "$unreadable" ] || head -c 1 "$unreadable" >/dev/null 2>&1; then
  fail "no unreadable file to compare with"
else
  start_app "$work/missing.bin"
  if dismiss_message; then
    pass "a missing file on the command line brings the failure message"
  else
    fail "no failure message for a missing file on the command line"
  fi
  if wait_window enabled missing; then
    neutral=$(pixel $COMPARE_BOX)
    click $COMPARE
    if choose_file "Open File to verify" "$unreadable"; then
      if dismiss_message; then
        pass "an unreadable file brings the failure message"
      else
        fail "no failure message for an unreadable file"
      fi
      wait_idle 60
      got=$(pixel $COMPARE_BOX)
      if [ "$got" = "$GREEN" ]; then
        fail "a failed Compare beside a failed checksum shows green, \"Files Match\""
      elif [ "$got" != "$neutral" ]; then
        fail "a failed Compare coloured its box ($got), expected the neutral ($neutral)"
      else
        pass "a failed Compare leaves its box neutral"
      fi
    fi
  else
    fail "window after a missing file not seen"
  fi
  stop_app
fi

# 4. A download with its SHA256SUMS beside it, chosen with an empty clipboard:
#    the box fills from the list and turns green, its words naming the list;
#    with one digit changed in the list, red. The words are read as a screen
#    reader reads them, over the session's AT-SPI bus.
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/download"
random_file "$work/download/file.iso" 3000001
iso_sha=$(python3 -c 'import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],"rb").read()).hexdigest())' "$work/download/file.iso")
wrong_iso_sha=$(python3 -c 'import sys; s=sys.argv[1]; print(s[:10] + ("1" if s[10] == "0" else "0") + s[11:])' "$iso_sha")
other_sha=$(python3 -c 'print("ab" * 32)')
if ! start_access_bus; then
  fail "no session bus for the screen-reader check"
else
  # Nothing on the clipboard: the box starts empty.
  "$probe" own-clipboard "" >"$work/owner-empty.log" &
  empty_owner=$!
  wait_owning "$work/owner-empty.log"
  for case in "green $iso_sha SHA-256 from SHA256SUMS matches; the list has no signature" \
              "red $wrong_iso_sha SHA-256 or SHA3-256 from SHA256SUMS does not match; the list has no signature"; do
    read -r colour listed expected_words <<<"$case"
    printf '%s  other.iso\n%s *file.iso\n' "$other_sha" "$listed" >"$work/download/SHA256SUMS"
    start_app
    if wait_window disabled "list-$colour"; then
      click $BROWSE
      if choose_file "Open File" "$work/download/file.iso"; then
        wait_idle 60
        if [ "$colour" = green ]; then
          expect_pixel "a list beside the file fills the empty box: green" "$CLIPBOARD_EDGE" "$GREEN"
        else
          expect_pixel "a list beside the file with one digit changed: red" "$CLIPBOARD_EDGE" "$RED"
        fi
        got=$("$here/accessible-words.py" Clipboard 2>&1)
        if [ "$got" = "$expected_words" ]; then pass "a screen reader hears \"$got\""
        else fail "the box's words are \"$got\", expected \"$expected_words\""; fi
        got=$("$here/accessible-words.py" --text Clipboard 2>&1)
        if [ "$got" = "$listed" ]; then pass "the box shows the list's checksum"
        else fail "the box shows \"$got\", expected the list's \"$listed\""; fi
      fi
    else
      fail "window for the list beside the file not seen"
    fi
    stop_app
  done

  # 5. A signed download as Debian publishes it: the file, SHA256SUMS and
  #    SHA256SUMS.sign, the signer's key added to the keys folder. Green, and
  #    the words name the signer and the key's fingerprint; with one byte of
  #    the list changed (another file's line, so this file's checksum still
  #    matches), red with the signature's words.
  signed=$work/signed-files
  if ! "$here/../signature/make-signed-files.sh" "$signed" >"$work/signed-files.log" 2>&1; then
    fail "the signed test files could not be made: $(cat "$work/signed-files.log")"
  else
    iso=debian-12.11.0-amd64-netinst.iso
    mkdir -p "$work/signed/dl" "$work/xdg/velko-crc32/keys"
    cp "$signed/keys/signer.asc" "$work/xdg/velko-crc32/keys/"
    cp "$signed/debian/$iso" "$signed/debian/SHA256SUMS.sign" "$work/signed/dl/"
    signer="Velko Test Signer <signer@test.invalid> ($(sed -e 's/..../& /g' -e 's/ $//' "$signed/keys/signer.fpr"))"
    export XDG_DATA_HOME=$work/xdg
    for colour in green red; do
      cp "$signed/debian/SHA256SUMS" "$work/signed/dl/SHA256SUMS"
      if [ "$colour" = green ]; then
        expected_words="SHA-256 from SHA256SUMS matches; the list is signed by $signer"
      else
        python3 -c 'import sys; p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[-5] ^= 1; open(p, "wb").write(b)' \
          "$work/signed/dl/SHA256SUMS"
        expected_words="SHA-256 from SHA256SUMS matches; BAD signature: SHA256SUMS.sign does not match the list; do not trust the list or the files it names"
      fi
      start_app
      if wait_window disabled "signed-$colour"; then
        click $BROWSE
        if choose_file "Open File" "$work/signed/dl/$iso"; then
          wait_idle 60
          # The signature is checked beside the checksum, off the window's
          # thread: its words may come a moment later.
          for ((i = 0; i < 50; i++)); do
            got=$("$here/accessible-words.py" Clipboard 2>&1)
            [ "$got" = "$expected_words" ] && break
            sleep 0.2
          done
          if [ "$got" = "$expected_words" ]; then pass "a screen reader hears \"$got\""
          else fail "the signed list's words are \"$got\", expected \"$expected_words\""; fi
          if [ "$colour" = green ]; then
            expect_pixel "a list signed by an added key: green" "$CLIPBOARD_EDGE" "$GREEN"
          else
            expect_pixel "a signed list changed by one byte: red, though the file's checksum matches" \
              "$CLIPBOARD_EDGE" "$RED"
          fi
        fi
      else
        fail "window for the signed list not seen"
      fi
      stop_app
    done
    unset XDG_DATA_HOME
  fi
  kill "$empty_owner" 2>/dev/null
  wait "$empty_owner" 2>/dev/null
  stop_access_bus
fi

# 6. What a screen reader hears, recorded by a listener on the session's
#    AT-SPI bus (what a screen reader speaks from: focus, notifications,
#    progress values): a pasted checksum's verdict the moment it appears,
#    with the focus left on the button the person pressed; the progress of a
#    long read; Tab onto the share strip ending on one of its buttons.
if ! start_access_bus; then
  fail "no session bus for the screen reader's listener"
else
  heard="$work/heard.log"
  /usr/bin/python3 "$here/screen-reader-listener.py" >"$heard" 2>"$work/listener.err" &
  listener=$!
  for ((i = 0; i < 100; i++)); do grep -q '^listening$' "$heard" && break; sleep 0.1; done
  last_focus() { grep '^focus: ' "$heard" | tail -n 1; }
  "$probe" own-clipboard "$wrong_iso_sha" >"$work/owner-heard.log" &
  heard_owner=$!
  wait_owning "$work/owner-heard.log"
  start_app "$work/download/file.iso"
  if wait_window enabled heard; then
    wait_idle 60
    # Gone before the next owner starts, so the two never overlap.
    kill "$heard_owner" 2>/dev/null
    wait "$heard_owner" 2>/dev/null
    "$probe" own-clipboard "$iso_sha" >"$work/owner-heard.log" &
    heard_owner=$!
    wait_owning "$work/owner-heard.log"
    click $PASTE
    wait_idle 60
    sleep 0.5
    if grep -qx 'notification: Clipboard: SHA-256 matches' "$heard"; then
      pass "a screen reader hears \"Clipboard: SHA-256 matches\" when the verdict appears"
    else
      fail "no \"Clipboard: SHA-256 matches\" was announced; heard: $(tr '\n' '|' <"$heard")"
    fi
    if [ "$(last_focus)" = "focus: push button: Paste checksum" ]; then
      pass "the focus stays on the Paste button while the verdict is told"
    else
      fail "the focus after the verdict is \"$(last_focus)\", expected the Paste button"
    fi
    # Tab until the focus reaches the share strip: it ends on a share button.
    for ((i = 0; i < 30; i++)); do
      xdotool key Tab
      sleep 0.4
      last_focus | grep -q 'Share' && break
    done
    sleep 0.5
    if last_focus | grep -q '^focus: push button: Share on '; then
      pass "Tab onto the share strip ends on \"$(last_focus | sed 's/^focus: push button: //')\""
    else
      fail "Tab onto the share strip ends on \"$(last_focus)\", not on a share button"
    fi
  else
    fail "window for the screen reader's listener not seen"
  fi
  stop_app
  kill "$heard_owner" 2>/dev/null
  # A long read (a sparse file of 8 GiB takes no disk space) tells its
  # progress as the busy animation's value.
  truncate -s 8G "$work/long-read.bin"
  start_app "$work/long-read.bin"
  if wait_window disabled heard-progress; then
    for ((i = 0; i < 60; i++)); do
      grep -q '^value: progress bar: Computing checksum: [1-9]' "$heard" && break
      sleep 0.5
    done
    if grep -q '^value: progress bar: Computing checksum: [1-9]' "$heard"; then
      pass "a screen reader hears the progress: $(grep '^value: ' "$heard" | tail -n 1)"
    else
      fail "no progress value was heard during a long read"
    fi
  else
    fail "window for the long read not seen"
  fi
  stop_app
  rm -f "$work/long-read.bin"
  kill "$listener" 2>/dev/null
  wait "$listener" "$heard_owner" 2>/dev/null
  stop_access_bus
fi

finish
