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
# Inside platform/ the folders are layers too, lowest first:
#
#   services < messages < controls < forms
#
# services/ holds what the host offers besides windows (with each service's
# per-OS files beside its header), messages/ the window-message model built
# on it, controls/ the wrapped widgets, and forms/ the windows that load and
# lay out those controls. A folder `testing/` (a layer's test-only seams) may
# be included only by its own layer, tests/ and bench/; inside platform/ any
# folder may include platform/testing/ (to define a seam beside what it
# replaces), and platform/testing/ may include every folder of platform/.
#
# Every quoted include must be rooted at the repository ("engine/FileReader.h"),
# so its layer shows in the line itself. Every source outside the build
# folders belongs to a folder with a rule here: a new folder fails the check
# until it has one. Prints file:line of each offence.
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# What a folder may include, by the first part(s) of the included path.
allowed() {
  may=
  case $1 in
  common) may="common" ;;
  engine) may="common engine" ;;
  platform) may="common platform" ;;
  controls/button) may="common platform controls/button" ;;
  controls/share) may="common platform controls/share" ;;
  shadow) may="common platform shadow" ;;
  signature) may="common signature" ;;
  app) may="common engine signature platform controls/button controls/share shadow app" ;;
  cli) may="common engine signature cli" ;;
  tools) may="tools" ;;
  tests | bench) may="*" ;;
  esac
}

# The layer of a path, into `layer` (no subshell: this runs once per include):
# controls/ is two levels deep, the rest one.
layer_of() {
  layer=
  case $1 in
  controls/*/*)
    local rest=${1#*/}
    layer="controls/${rest%%/*}"
    ;;
  */*) layer=${1%%/*} ;;
  esac
}

# What a folder inside platform/ may include of platform/, lowest first; each
# may also include platform/testing/, the layer's own test seams.
platform_order=(services messages controls forms)
platform_allowed() {
  local i
  inner_may=
  [[ $1 == testing ]] && {
    inner_may="${platform_order[*]} testing"
    return
  }
  for i in "${!platform_order[@]}"; do
    if [[ ${platform_order[$i]} == "$1" ]]; then
      inner_may="${platform_order[*]:0:$((i + 1))} testing"
      return
    fi
  done
}

known=" common engine signature platform controls shadow app cli tests bench tools "
status=0
while IFS= read -r -d '' file; do
  file=${file#./}
  layer_of "$file"
  from=$layer
  allowed "$from"
  # A new folder is a new room: it gets a rule here before it gets code.
  if [[ -z $may ]]; then
    echo "$file: ${from:-$file} has no rule in check-layers.sh: say what it may include" >&2
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    top=${target%%/*}
    if [[ $target != */* || $known != *" $top "* ]]; then
      echo "$file:$line: include \"$target\" is not rooted at the repository" >&2
      status=1
      continue
    fi
    layer_of "$target"
    to=$layer
    # A layer's test seams: its own layer, tests/ and bench/ only.
    if [[ $target == */testing/* && $may != "*" && $from != "$to" ]]; then
      echo "$file:$line: $from may not include \"$target\" (test seams are for tests/ and bench/)" >&2
      status=1
      continue
    fi
    [[ $may == "*" ]] && continue
    if [[ " $may " != *" $to "* ]]; then
      echo "$file:$line: $from may not include \"$target\" ($to is not below it)" >&2
      status=1
      continue
    fi
    if [[ $from == platform && $to == platform ]]; then
      inner_from=${file#platform/}
      inner_from=${inner_from%%/*}
      inner_to=${target#platform/}
      inner_to=${inner_to%%/*}
      platform_allowed "$inner_from"
      if [[ -z $inner_may ]]; then
        echo "$file:$line: platform/$inner_from/ is no folder of platform's order (${platform_order[*]})" >&2
        status=1
      elif [[ " $inner_may " != *" $inner_to "* ]]; then
        echo "$file:$line: platform/$inner_from may not include \"$target\" (platform/$inner_to is not below it)" >&2
        status=1
      fi
    fi
  done < <(awk -F'"' '/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ { print FNR ":" $2 }' "$file")
done < <(find . \( -path ./.git -o -path './build*' \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)

if ((status)); then
  inner="${platform_order[*]}"
  echo "check-layers: includes above point up the layers (common < engine, signature, platform < controls, shadow < app; cli: engine, signature, common; inside platform: ${inner// / < })" >&2
else
  echo "check-layers: every include points down"
fi
exit $status
