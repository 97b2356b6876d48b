#!/bin/bash
# The format check passes on the tree as it is, and fails on a file written
# otherwise than its folder's .clang-format says, naming that file.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
check="$root/scripts/check-format.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$check" "$root" >/dev/null

# A copy of two folders with their own rules (no git checkout: every file).
mkdir -p "$scratch/tree"
cp "$root/.clang-format" "$scratch/tree/"
cp -r "$root/engine" "$root/platform" "$scratch/tree/"
"$check" "$scratch/tree" >/dev/null || { echo "FAIL: the copied folders did not pass" >&2; exit 1; }

failed=0
# Each file gets one line its folder's rules write otherwise: engine/ keeps
# a function's brace on its line, platform/ puts it on a line of its own.
for plant in "engine/Candidates.cpp|int planted()\n{\n    return 0;\n}" \
  "platform/services/Clipboard.cpp|int planted() {\n    return 0;\n}"; do
  IFS='|' read -r file text <<<"$plant"
  cp "$root/$file" "$scratch/tree/$file"
  printf "\n$text\n" >>"$scratch/tree/$file"
  if "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
    echo "FAIL: $file, written otherwise than its rules, passed the check" >&2
    failed=1
  elif ! grep -q "^$file: not as clang-format writes it" "$scratch/out"; then
    echo "FAIL: $file was not named:" >&2
    cat "$scratch/out" >&2
    failed=1
  fi
  cp "$root/$file" "$scratch/tree/$file"
done
((failed == 0)) && echo "check-format-test: a file written otherwise than its folder's rules was named"
exit $failed
