#!/bin/bash
# Starts the real program under Xvfb with a recording xdg-open first on PATH.
#   look: the five share buttons show on screen where the window puts the strip.
#   open: pointing at each of the five buttons and clicking hands its share
#         address to the opener, byte for byte; a double-click opens one page.
set -u
app=$1 work=$2 mode=$3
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

if [ "$mode" = look ]; then
  shot="$work/share-look.png"
  import -window root "$shot"
  # Image columns inside each button (the strip's image is at (264, 412)),
  # and the button's colour.
  fail=0
  for button in "3 29 161 242 Tweet" "102 59 89 152 Like" "176 221 75 57 +1" "229 0 119 181 in" "262 203 32 39 Pin-it"; do
    read -r col r g b name <<< "$button"
    px=$(convert "$shot" -format "%[fx:int(255*p{$((X + 264 + col)),$((Y + 412 + 21))}.r+0.5)] %[fx:int(255*p{$((X + 264 + col)),$((Y + 412 + 21))}.g+0.5)] %[fx:int(255*p{$((X + 264 + col)),$((Y + 412 + 21))}.b+0.5)]" info:)
    read -r sr sg sb <<< "$px"
    if (( ${sr:-999} < r - 40 || sr > r + 40 || sg < g - 40 || sg > g + 40 || sb < b - 40 || sb > b + 40 )); then
      echo "e2e share: the $name button shows ($px), expected about ($r $g $b)" >&2
      fail=1
    fi
  done
  ((fail)) && exit 1
  echo "e2e share: the five share buttons show on the window"
  exit 0
fi
# The strip lies at (264, 408) in the window, its image 4 pixels lower. Each
# button is pointed at and clicked; then the Tweet button is double-clicked,
# which is one click and must open one page. Every call must reach the
# opener byte for byte, one argument each, in order.
tweet='https://twitter.com/home?status=http://www.larkbyte.com Velko-CRC32%20-%20a%20free%20CRC-32%20and%20SHA-256%20checksum%20utility'
bands=(
  "40|$tweet"
  "130|https://www.facebook.com/sharer/sharer.php?u=http://www.larkbyte.com"
  "195|https://plus.google.com/share?url=http://www.larkbyte.com"
  "240|https://www.linkedin.com/shareArticle?mini=true&url=http://www.larkbyte.com&title=Velko-CRC32&summary=Velko-CRC32%20-%20a%20free%20CRC-32%20and%20SHA-256%20checksum%20utility"
  "280|http://pinterest.com/pin/create/button/?url=http://www.larkbyte.com&media=http://www.larkbyte.com/images/velko-crc32-box.jpg&description=Velko-CRC32%20-%20a%20free%20CRC-32%20and%20SHA-256%20checksum%20utility"
  "40|$tweet|double"
)
expected="$work/expected.args"
: > "$expected"
fail=0
for band in "${bands[@]}"; do
  IFS='|' read -r col address kind <<< "$band"
  printf '%s\0' "$address" >> "$expected"
  xdotool mousemove $((X + 264 + col)) $((Y + 408 + 4 + 16))
  sleep 0.5
  if [ "$kind" = double ]; then xdotool click --repeat 2 --delay 60 1; else xdotool click 1; fi
  want=$(stat -c %s "$expected")
  for _ in $(seq 50); do
    [ "$(stat -c %s "$record" 2>/dev/null || echo 0)" -ge "$want" ] && break
    sleep 0.1
  done
  sleep 0.7  # a second call, if any, would have arrived by now
  if ! cmp -s "$expected" "$record"; then
    echo "e2e share: after the ${kind:-single} click at column $col, expected the calls" >&2
    tr '\0' '\n' < "$expected" | sed 's/^/  [/; s/$/]/' >&2
    echo "got:" >&2
    if [ -f "$record" ]; then tr '\0' '\n' < "$record" | sed 's/^/  [/; s/$/]/' >&2; else echo "  nothing" >&2; fi
    fail=1
    break
  fi
  echo "e2e share: column $col (${kind:-single} click) opened $address"
done
((fail)) && exit 1
echo "e2e share: every share address reached the opener unchanged, a double-click opened one page"
