#!/bin/bash
# Fails when a C++ file is not as clang-format writes it, by the .clang-format
# of its folder (the nearest above it), and names each such file with the
# first lines that differ. Reads the files git tracks (every source file
# below the folder when there is no git checkout).
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (Debian package clang-format)" >&2; exit 2; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
else
  mapfile -d '' files < <(find . \( -path ./.git -o -path './build*' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)
fi

status=0
for file in "${files[@]}"; do
  file=${file#./}
  [ -f "$file" ] || continue
  if ! formatted=$(clang-format --style=file "$file"); then
    echo "check-format: clang-format failed on $file" >&2
    status=1
    continue
  fi
  if [ "$formatted" != "$(cat "$file")" ]; then
    echo "$file: not as clang-format writes it (clang-format -i $file):" >&2
    diff <(cat "$file") <(printf '%s\n' "$formatted") | head -8 >&2 || true
    status=1
  fi
done
if ((status)); then
  echo "check-format: the files above differ from their folder's .clang-format" >&2
else
  echo "check-format: ${#files[@]} files as clang-format writes them"
fi
exit $status
