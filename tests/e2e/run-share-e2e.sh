#!/bin/bash
# Starts the real program under Xvfb with a recording xdg-open first on PATH,
# points at the Tweet button of the share strip, clicks it, and checks the
# address the opener received, byte for byte.
set -u
app=$1 work=$2
mkdir -p "$work/bin"
record="$work/xdg-open.args"
rm -f "$record"

# The opener records each argument on its own NUL-terminated entry.
cat > "$work/bin/xdg-open" <<'OPENER'
#!/bin/bash
printf '%s\0' "$@" >> "$XDG_OPEN_RECORD"
OPENER
chmod +x "$work/bin/xdg-open"

export XDG_OPEN_RECORD=$record
PATH="$work/bin:$PATH" "$app" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT

wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Velko-Quorbit' | head -n 1)
if [ -z "$wid" ]; then
  echo "e2e share: the main window did not appear" >&2
  exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The strip lies at (264, 408) in the window, its image 4 pixels lower; the
# Tweet button spans the image's first 94 columns.
xdotool mousemove $((X + 264 + 40)) $((Y + 408 + 4 + 16))
sleep 0.5
xdotool click 1

for _ in $(seq 50); do
  [ -s "$record" ] && break
  sleep 0.1
done
sleep 0.5  # a second call, if any, would have arrived by now

expected='https://twitter.com/home?status=http://www.larkbyte.com Message%20to%20post%20to%20Twitter%20%28140%20characters%20max%29.'
if ! printf '%s\0' "$expected" | cmp -s - "$record"; then
  echo "e2e share: expected one call with" >&2
  printf '  [%s]\n' "$expected" >&2
  echo "got:" >&2
  if [ -f "$record" ]; then tr '\0' '\n' < "$record" | sed 's/^/  [/; s/$/]/' >&2; else echo "  nothing" >&2; fi
  exit 1
fi
echo "e2e share: the Twitter share address reached the opener unchanged"
