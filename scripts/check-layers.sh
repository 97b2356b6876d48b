#!/bin/bash
# Fails on an include that points up the layers or sideways between peers:
#
#   common < engine, platform < controls/button, controls/share, shadow < app
#   cli uses engine, signature and common only; tests/ and bench/ may include
#   anything; tools/ only itself.
#
# The engine and the form host stand side by side on common/: the host needs
# nothing of the engine (HostError and the yield hook live in common/).
# signature/ (checking OpenPGP signatures with gpgv) stands on common/ alone;
# the window and the command line use it, the engine never does.
#
# Every quoted include must be rooted at the repository ("engine/FileCrc32.h"),
# so its layer shows in the line itself. Prints file:line of each offence.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# What a folder may include, by the first part(s) of the included path.
allowed() {
  case $1 in
  common) echo "common" ;;
  engine) echo "common engine" ;;
  platform) echo "common platform" ;;
  controls/button) echo "common platform controls/button" ;;
  controls/share) echo "common platform controls/share" ;;
  shadow) echo "common platform shadow" ;;
  signature) echo "common signature" ;;
  app) echo "common engine signature platform controls/button controls/share shadow app" ;;
  cli) echo "common engine signature cli" ;;
  tools) echo "tools" ;;
  tests | bench) echo "*" ;;
  esac
}

# The layer of a path: controls/ is two levels deep, the rest one.
layer_of() {
  case $1 in
  controls/*/*) echo "${1%%/*}/$(echo "$1" | cut -d/ -f2)" ;;
  */*) echo "${1%%/*}" ;;
  esac
}

known=" common engine signature platform controls shadow app cli tests bench tools "
status=0
while IFS= read -r -d '' file; do
  from=$(layer_of "$file")
  may=$(allowed "$from")
  [[ -n $may ]] || continue
  while IFS=: read -r line target; do
    top=${target%%/*}
    if [[ $target != */* || $known != *" $top "* ]]; then
      echo "$file:$line: include \"$target\" is not rooted at the repository" >&2
      status=1
      continue
    fi
    [[ $may == "*" ]] && continue
    to=$(layer_of "$target")
    if [[ " $may " != *" $to "* ]]; then
      echo "$file:$line: $from may not include \"$target\" ($to is not below it)" >&2
      status=1
    fi
  done < <(awk -F'"' '/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ { print FNR ":" $2 }' "$file")
done < <(find common engine signature platform controls shadow app cli tests bench tools \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)

if ((status)); then
  echo "check-layers: includes above point up the layers (common < engine, signature, platform < controls, shadow < app; cli: engine, signature, common)" >&2
else
  echo "check-layers: every include points down"
fi
exit $status
