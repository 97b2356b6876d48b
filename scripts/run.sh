#!/bin/bash
# Installs what is needed, builds the program and starts it, with an optional
# file to checksum at start-up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=OFF
cmake --build "$root/build" --target velko-crc32 -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/app/velko-crc32" "$@"
else
  # No screen here: run on a virtual one.
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$root/build/app/velko-crc32" "$@"
fi
