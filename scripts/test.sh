#!/bin/bash
# Installs what is needed, builds everything with the tests and runs them all:
# unit and widget tests offscreen, then the real program under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=ON
cmake --build "$root/build" -j"$(nproc)"
cd "$root/build"
ctest --output-on-failure --timeout 600 -j"$(nproc)"
