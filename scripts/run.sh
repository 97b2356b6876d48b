#!/bin/bash
# Installs what is needed, builds the window program and velko-crc32sum, and
# starts the window, with an optional file to checksum at start-up. Without
# a display it runs the window on a virtual screen, saves a screenshot once
# the start-up checksum is done, prints where, and exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=OFF -DVELKO_BUILD_TOOLS=ON
cmake --build "$root/build" --target velko-crc32 velko-crc32sum -j"$(nproc)"
app="$root/build/app/velko-crc32"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi

echo "No display here: running the window on a virtual screen and saving a screenshot instead."
cmake --build "$root/build" --target velko-screengrab -j"$(nproc)" > /dev/null
shot="$root/build/velko-crc32-screenshot.png"
rm -f "$shot"
# Without a file of its own, the window checksums the README as a sample.
(($#)) || set -- "$root/README.md"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  app=$1 grab=$2 shot=$3
  shift 3
  "$app" "$@" &
  pid=$!
  "$grab" "$shot" --settle 60
  rc=$?
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  exit $rc' _ "$app" "$root/build/tools/velko-screengrab" "$shot" "$@" || true
if [ -f "$shot" ]; then
  echo "Screenshot of the window after checksumming $*: $shot"
else
  echo "No screenshot could be taken." >&2
  exit 1
fi
