#!/bin/bash
# The layer check passes on the tree as it is and fails on each kind of
# upward include planted in a scratch copy, naming the file and line.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
check="$root/scripts/check-layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$check" "$root" >/dev/null

# file | include planted as its second line | words the offence must hold
plants=(
  "platform/services/Clipboard.cpp|platform/forms/Form.h|platform/services may not include \"platform/forms/Form.h\""
  "platform/services/Shell.cpp|platform/messages/WindowHandles.h|platform/services may not include \"platform/messages/WindowHandles.h\""
  "platform/messages/ThreadTimer.cpp|platform/controls/Label.h|platform/messages may not include \"platform/controls/Label.h\""
  "platform/controls/Label.cpp|platform/forms/Form.h|platform/controls may not include \"platform/forms/Form.h\""
  "app/ChecksumRows.cpp|engine/testing/EngineTesting.h|app may not include \"engine/testing/EngineTesting.h\""
  "controls/button/VistaButton.cpp|platform/testing/PlatformTesting.h|controls/button may not include \"platform/testing/PlatformTesting.h\""
  "app/frmMain.cpp|shadow/testing/ShadowTesting.h|app may not include \"shadow/testing/ShadowTesting.h\""
  "engine/Digest.cpp|platform/services/Shell.h|engine may not include \"platform/services/Shell.h\""
  "cli/Options.cpp|app/frmMain.h|cli may not include \"app/frmMain.h\""
)

failed=0
for plant in "${plants[@]}"; do
  IFS='|' read -r file include words <<<"$plant"
  rm -rf "$scratch/tree"
  mkdir "$scratch/tree"
  # tests/ and bench/ may include anything: empty folders stand for them.
  cp -r "$root"/{common,engine,signature,platform,controls,shadow,app,cli,tools} "$scratch/tree/"
  mkdir "$scratch/tree/tests" "$scratch/tree/bench"
  sed -i "1a #include \"$include\"" "$scratch/tree/$file"
  if "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
    echo "FAIL: $file including $include passed the check" >&2
    failed=1
  elif ! grep -qF "$file:2: $words" "$scratch/out"; then
    echo "FAIL: $file including $include: expected \"$file:2: $words\", got:" >&2
    cat "$scratch/out" >&2
    failed=1
  fi
done
# A source in a folder the check has no rule for fails it, named.
for room in "newroom/Thing.cpp|newroom has no rule" "controls/dial/Dial.cpp|controls/dial has no rule" \
  "platform/widgets/Knob.cpp|platform/widgets/ is no folder of platform's order"; do
  IFS='|' read -r file words <<<"$room"
  rm -rf "$scratch/tree"
  mkdir "$scratch/tree"
  cp -r "$root"/{common,engine,signature,platform,controls,shadow,app,cli,tools} "$scratch/tree/"
  mkdir -p "$scratch/tree/tests" "$scratch/tree/bench" "$(dirname "$scratch/tree/$file")"
  printf '#include "platform/services/Shell.h"\n' >"$scratch/tree/$file"
  if "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
    echo "FAIL: $file, in a folder without a rule, passed the check" >&2
    failed=1
  elif ! grep -qF "$words" "$scratch/out"; then
    echo "FAIL: $file: expected \"$words\", got:" >&2
    cat "$scratch/out" >&2
    failed=1
  fi
done
((failed == 0)) && echo "check-layers-test: every planted upward include and every folder without a rule was caught"
exit $failed
