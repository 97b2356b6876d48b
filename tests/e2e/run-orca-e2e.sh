#!/bin/bash
# The real program with Debian's real screen reader: Orca speaking through
# speech-dispatcher (espeak-ng into a null PulseAudio sink) on this Xvfb
# screen with openbox, the program driven by the keyboard (xdotool) as a
# blind person drives it. What Orca SPEAKS is read from its debug log
# ("SPEECH OUTPUT: '...'" lines) and checked:
#   - Tab runs down the window top to bottom, the links after the controls;
#   - the CRC32 box is read whole, and each checksum with its file's name;
#   - Enter presses a focused button;
#   - every verdict is spoken when it appears, also a second equal one;
#   - the keyboard works after every dialog, however it was closed (Enter,
#     a click, Escape, the failure message's Enter);
#   - the products window's banners are read and reached, Escape closes it.
#   run-orca-e2e.sh PROGRAM PROBE WORK_DIR
# Every wait is bounded, and the whole run by a watchdog; every process it
# started is ended by its PID.
set -u
app=$1 probe=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # Debian's, which has pyatspi
rm -rf "$work"
# Logs apart from the files the dialogs show: a dialog watches its folder,
# and a log growing in it would keep it busy.
logs=$work/logs files=$work/files
mkdir -p "$logs" "$files" "$work/home" "$work/runtime" "$work/orca-prefs"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state
orcalog=$logs/orca.log
passed=0 failed=0
started=()  # every process this script started, by PID

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  "$probe" shot "$logs/failure-$failed.png" 2>/dev/null
  echo "FAIL: $1 (screen: $logs/failure-$failed.png)" >&2
}
check() {  # label, command...: passes when the command succeeds
  local label=$1
  shift
  if "$@"; then pass "$label"; else fail "$label"; fi
}

# The PID and all its descendants, deepest first.
family() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do family "$child"; done
  echo "$1"
}
# Ends a process and its descendants by PID: TERM, then KILL after a moment
# (Orca ignores TERM until its next accessibility event).
end_process() {
  local pids p i
  pids=$(family "$1")
  kill $pids 2>/dev/null
  for ((i = 0; i < 20; i++)); do
    for p in $pids; do kill -0 "$p" 2>/dev/null && break; p=; done
    [ -z "$p" ] && break
    sleep 0.1
  done
  kill -9 $pids 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do end_process "${started[i]}"; done
  started=()
}
finish() {
  cleanup
  echo "orca-e2e: $passed passed, $failed failed"
  ((failed == 0))
  exit
}
trap finish EXIT
trap 'echo "FAIL: the run took longer than its bound" >&2; failed=$((failed + 1)); exit 1' TERM
# The whole run is bounded, whatever hangs.
(sleep 110 && kill -TERM $$) 2>/dev/null &
started+=($!)

# ------------------------------------------------------------ what Orca said

# Orca's utterances after line $from of its log, one a line; the keys it
# echoes (they end in a space: "tab ", "left alt ") left out.
from=0
mark() { from=$(wc -l <"$orcalog"); }
said() {
  tail -n "+$((from + 1))" "$orcalog" | sed -n "s/^.*SPEECH OUTPUT: '\(.*\)' *{.*\$/\1/p" | grep -v ' $'
}
# Waits until Orca has said a line matching the extended regex since the
# mark, at most the seconds given (default 10).
hear() {
  local i
  for ((i = 0; i < ${2:-10} * 10; i++)); do
    said | grep -qE -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
heard_count() { said | grep -cxF -- "$1"; }
# What Orca says of a control the focus lands on: "NAME ROLE." (with its
# state for a check box); its name printed.
CONTROL='^(.+) (push button|text|check box( not)? checked|link|image)\.$'
# Presses a key and prints the name of the control Orca then presents: the
# last one it presented within a moment of the first (one it was still
# presenting from before the key comes first).
focus_after() {  # xdotool key
  mark
  xdotool key "$1"
  hear "$CONTROL" 5 || return 1
  sleep 0.3
  said | grep -E -- "$CONTROL" | tail -n 1 | sed -E -e 's/ read only text\.$/ text./' -e "s/$CONTROL/\\1/"
}
# The keyboard reaches the window: a key moves the focus to the control
# expected, and Orca presents it.
keyboard_moves_to() {  # key, expected control name
  local got
  got=$(focus_after "$1")
  [ "$got" = "$2" ] || { echo "after $1 Orca presented \"$got\", expected \"$2\"" >&2; return 1; }
}
# Presses a key until Orca presents the control named, at most n times.
move_to() {  # key, control name, n
  local i
  for ((i = 0; i < $3; i++)); do [ "$(focus_after "$1")" = "$2" ] && return 0; done
  return 1
}
# Waits for a dialog of the program to be presented with its file name box
# focused, ready for typing.
dialog_ready() { hear '^File name: text\.$' 10; }
# Waits for the main window to be presented again, after a window over it
# closed.
window_back() { hear '^Velko-Quorbit  v1\.0\.9 frame\.$' 5; }

# ---------------------------------------------------------------- the desktop

start_session() {
  local address pid i
  read -r address pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
  [ -n "${pid:-}" ] || return 1
  started+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS=$address
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$logs/at-spi.log" 2>&1 &
  started+=($!)
  # Without a window manager the keyboard stays on the root window.
  openbox --sm-disable >"$logs/openbox.log" 2>&1 &
  started+=($!)
  # Without an audio sink speech-dispatcher loads no output module.
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --use-pid-file=no \
    --load="module-null-sink sink_name=tts" --load=module-native-protocol-unix >"$logs/pulseaudio.log" 2>&1 &
  started+=($!)
  for ((i = 0; i < 50; i++)); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.1; done
  speech-dispatcher -s -t 0 >"$logs/speech-dispatcher.log" 2>&1 &
  started+=($!)
  "$python" "$here/run-orca.py" "$orcalog" -u "$work/orca-prefs" --debug-file="$orcalog" \
    >"$logs/orca.out" 2>&1 &
  started+=($!)
  for ((i = 0; i < 300; i++)); do
    grep -q "SPEECH OUTPUT: 'Screen reader on.'" "$orcalog" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "Orca did not start; its output: $(tail -n 5 "$logs/orca.out")" >&2
  return 1
}

# A clipboard that holds text, owned by the probe (not a screen reader's
# application: no accessibility for it).
own_clipboard() {  # text
  local i
  env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON -u QT_ACCESSIBILITY "$probe" own-clipboard "$1" >"$logs/owner.log" &
  started+=($!)
  for ((i = 0; i < 100; i++)); do grep -qs owning "$logs/owner.log" && return 0; sleep 0.1; done
  return 1
}

# Points at a showing control of the program and clicks it.
click_control() {  # accessible name [role]
  local point
  point=$("$python" "$here/accessible-point.py" "$@") || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $point click 1 sleep 0.2 mousemove 0 0
}

gone_window() {  # title regex: no visible window has it, within 5 s
  local i
  for ((i = 0; i < 50; i++)); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# A step that failed may leave a window of the program open over the main
# window: closed with the mouse, so that the next step shows its own.
recover() {
  local title button
  for title in '^Open File' '^Velko-CRC32$' '^About Other'; do
    [ -n "$(xdotool search --onlyvisible --name "$title" 2>/dev/null)" ] || continue
    for button in Cancel OK Close; do click_control "$button" "push button" 2>/dev/null && break; done
    gone_window "$title" && window_back
  done
}

# ----------------------------------------------------------------- the test

printf 'abc' >"$files/alpha.txt"  # CRC-32 352441c2
printf 'abc' >"$files/same.txt"
crc=352441c2
# A file that cannot be read, for the failure message: root reads any file
# on disk, so then a write-only file of the kernel.
unreadable=$files/locked.bin
printf 'x' >"$unreadable"
chmod 000 "$unreadable"
head -c 1 "$unreadable" >/dev/null 2>&1 && unreadable=/sys/bus/cpu/drivers_probe
cp "$app" "$files/orca-e2e-window"
cp "$(dirname "$app")/busy.gif" "$files/" 2>/dev/null

if ! start_session; then
  fail "no screen reader: the session, speech or Orca did not start"
  exit 1
fi
pass "Orca says \"Screen reader on.\""

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
mark
# The dialogs open in the program's folder, with the files.
(cd "$files" && exec ./orca-e2e-window "$files/alpha.txt") >"$logs/program.log" 2>&1 &
started+=($!)
program=$!
check "the window is presented and the focus starts on Browse" hear '^Browse push button\.$' 20

# 1. Tab runs down the window: each row's box before its button, then
#    the links.
order=(CRC32 "Copy checksum" Compare "Second CRC32" "Copy second checksum" Clipboard "Paste checksum"
       "Show results in upper case." Clear Exit)
got=()
crc_whole=false
for expected in "${order[@]}"; do
  got+=("$(focus_after Tab)")
  if [ "$expected" = CRC32 ]; then
    # The checksum whole, then the file it belongs to.
    hear "^$crc selected\\.\$" 3 && hear '^alpha\.txt\.$' 3 && crc_whole=true
    said | grep -q "^${crc:0:7} selected" && crc_whole=false
  fi
done
link=$(focus_after Tab)
if [ "$(printf '%s|' "${got[@]}")" = "$(printf '%s|' "${order[@]}")" ] && [ -n "$link" ]; then
  pass "Tab runs top to bottom: Browse, $(printf '%s, ' "${got[@]}")then the link \"$link\""
else
  fail "Tab order heard: Browse, $(printf '%s, ' "${got[@]}")$link"
fi
check "the CRC32 box is read whole, \"$crc selected.\", with its file \"alpha.txt.\"" $crc_whole

# 2. The products window: its banners read and reached after Close and the
#    links; Escape closes it and the keyboard is back on the Products link.
if move_to Tab Products 4; then
  mark
  xdotool key Return
  if hear '^Close push button\.$' 10; then
    pass "Enter on the Products link opens the products window, focus on Close"
    reached=()
    for ((i = 0; i < 5; i++)); do reached+=("$(focus_after Tab)"); done
    banners=$(printf '%s|' "${reached[@]:2}")
    if [ "$banners" = "Pennant Text Studio|Pennant Text Lite|Brambleclip|" ]; then
      pass "Tab reaches the banners after the two links: ${banners//|/, }"
    else
      fail "after Close Tab reached: $(printf '%s, ' "${reached[@]}")"
    fi
    check "the last banner's words are read" hear '^A clipboard that remembers\. Copy now, paste whenever\.$' 3
    mark
    xdotool key Escape
    check "Escape closes the products window" gone_window '^About Other'
    window_back
    check "the keyboard is back on the main window after it" keyboard_moves_to Tab Donate
  else
    fail "Enter on the Products link opened no window Orca presented"
  fi
else
  fail "Tab did not reach the Products link"
fi

recover
# 3. Enter on the focused Paste button, twice with the same checksum: the
#    verdict is spoken both times, the focus kept on Paste.
own_clipboard "${crc^^}" || fail "the clipboard's owner did not start"
if move_to shift+Tab "Paste checksum" 12; then
  mark
  xdotool key Return
  check "Enter presses the focused Paste: \"notification Clipboard: matches.\"" \
    hear '^notification Clipboard: matches\.$' 10
  xdotool key Return
  for ((i = 0; i < 50; i++)); do (($(heard_count "notification Clipboard: matches.") >= 2)) && break; sleep 0.1; done
  check "a second paste with the same verdict is spoken again" \
    test "$(heard_count "notification Clipboard: matches.")" -ge 2
  check "no focus change was presented meanwhile" test -z "$(said | grep -E -- "$CONTROL")"
else
  fail "shift+Tab did not reach the Paste button"
fi

recover
# 4. Compare, its file typed and confirmed by Enter, twice: each verdict
#    spoken, the keyboard back on the window after each.
compare_by_enter() {  # what the verdict shows, the control Tab then reaches
  mark
  xdotool key alt+c
  if dialog_ready; then
    mark
    xdotool type --delay 60 same.txt
    xdotool key Return
    check "$1: \"notification Second CRC32: matches.\"" hear '^notification Second CRC32: matches\.$' 10
    check "the keyboard works after the file dialog closed by Enter" keyboard_moves_to Tab "$2"
  else
    fail "Alt+C brought no file dialog Orca presented"
  fi
}
compare_by_enter "Compare by Enter" "Show results in upper case."
compare_by_enter "a second Compare with the same verdict is spoken again" Clear

# 5. The second checksum with its file's name.
if move_to shift+Tab "Second CRC32" 6; then
  check "the second checksum is read with its file: \"same.txt; matches.\"" \
    hear '^same\.txt; matches\.$' 3
  check "... and the checksum whole" hear "^$crc selected\\.\$" 1
else
  fail "shift+Tab did not reach the second checksum"
fi

recover
# 6. A file dialog cancelled with Escape.
mark
xdotool key alt+c
if dialog_ready; then
  mark
  xdotool key Escape
  window_back
  check "the keyboard works after the file dialog cancelled by Escape" \
    keyboard_moves_to Tab "Copy second checksum"
else
  fail "Alt+C brought no file dialog to cancel"
fi

recover
# 7. Browse confirmed by clicks: the file in the list, then Open. The box
#    holds the matching checksum: the verdict is given anew and spoken.
mark
xdotool key alt+b
if dialog_ready; then
  mark
  if click_control alpha.txt "table cell" && sleep 0.3 && click_control Open "push button"; then
    check "Browse by a click gives the clipboard's verdict again" hear '^notification Clipboard: matches\.$' 10
    check "the keyboard works after the file dialog confirmed by a click" keyboard_moves_to Tab Clipboard
  else
    fail "the file or the Open button could not be found to click"
  fi
else
  fail "Alt+B brought no file dialog Orca presented"
fi

recover
# 8. The failure message of a file that cannot be read, closed by Enter.
mark
xdotool key alt+c
if dialog_ready; then
  mark
  xdotool type --delay 40 "$unreadable"
  xdotool key Return
  # Its title as an alert, or at least its OK button with the focus.
  if hear '^(alert Velko-CRC32|OK push button)\.$' 10; then
    pass "the failure message is presented"
    sleep 0.3
    mark
    xdotool key Return
    window_back
    check "the keyboard works after the failure message closed by Enter" keyboard_moves_to Tab "Paste checksum"
  else
    fail "no failure message was presented for $unreadable"
  fi
else
  fail "Alt+C brought no file dialog for the unreadable file"
fi

kill -0 "$program" 2>/dev/null || fail "the program ended by itself; its output: $(tail -n 5 "$logs/program.log")"
