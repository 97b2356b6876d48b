#!/bin/bash
# Installs the programs into a temporary tree, either with `cmake --install`
# or by building the Debian package and unpacking it, and checks what a
# desktop would find there: the file tree, the menu entry and metadata
# (through the desktop's own validators), icons of the right sizes, manual
# pages, the file managers' context-menu actions, the window's name on the
# desktop (WM_CLASS), --help without a display, lintian on the package, and
# the installed window starting with a file and finding busy.gif.
# Usage: check-install.sh cmake|deb CMAKE BUILD_DIR SOURCE_DIR BUSY_PROBE WORK_DIR
set -u
mode=$1 cmake=$2 build=$3 src=$4 probe=$5 work=$6
app_id=com.larkbyte.VelkoCRC32
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
case "$mode" in
  cmake)
    prefix="$work/prefix"
    "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 \
      || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
    ;;
  deb)
    (cd "$work" && "$(dirname "$(command -v "$cmake")")/cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1) \
      || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
    deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || { echo "FAIL: no .deb written"; exit 1; }
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for need in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins gpgv libssl3 libc6; do
      grep -q "$need" <<< "$depends" || fail "package does not depend on $need"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = velko-crc32 ] || fail "package name"
    deb_version=$(dpkg-deb -f "$deb" Version)
    # Debian's standards: no error and no warning from lintian (its
    # informational notes are listed, not failed on).
    if command -v lintian > /dev/null; then
      lintian --display-info "$deb" > "$work/lintian.log" 2>&1
      cat "$work/lintian.log"
      if grep -E '^[EW]: ' "$work/lintian.log" > /dev/null; then
        fail "lintian: $(grep -cE '^[EW]: ' "$work/lintian.log") error(s) or warning(s)"
      fi
    else
      fail "lintian is not installed (scripts/install-deps.sh)"
    fi
    dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
    prefix="$work/root/usr"
    ;;
  *) echo "usage: check-install.sh cmake|deb ..."; exit 2 ;;
esac

# The tree.
for f in bin/velko-crc32sum \
         "share/applications/$app_id.desktop" \
         "share/metainfo/$app_id.metainfo.xml" \
         share/icons/hicolor/scalable/apps/velko-crc32.svg \
         share/man/man1/velko-crc32.1.gz \
         share/man/man1/velko-crc32sum.1.gz; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -f "$prefix/share/doc/velko-crc32/copyright" ] || fail "missing the licence in share/doc/velko-crc32"
# Compressed as Debian asks (gzip -9n: no name, no time stamp), and the
# changelog's latest entry is the package's version.
for f in "$prefix"/share/man/man1/velko-crc32*.1.gz "$prefix/share/doc/velko-crc32/changelog.Debian.gz"; do
  if [ ! -f "$f" ]; then
    fail "missing ${f#"$prefix"/}"
  elif ! gzip -t "$f" 2> /dev/null; then
    fail "${f#"$prefix"/} is not gzip"
  elif [ "$(od -An -tx1 -j3 -N5 "$f" | tr -d ' \n')" != 0000000000 ]; then
    fail "${f#"$prefix"/} keeps a name or a time stamp (not gzip -n)"
  fi
done
changelog_version=$(zcat "$prefix/share/doc/velko-crc32/changelog.Debian.gz" 2> /dev/null | sed -n '1s/^velko-crc32 (\([^)]*\)).*/\1/p')
[ -n "$changelog_version" ] || fail "changelog.Debian.gz does not start with an entry of velko-crc32"
if [ "$mode" = deb ] && [ "$changelog_version" != "$deb_version" ]; then
  fail "the changelog's latest entry is $changelog_version, the package $deb_version"
fi
[ ! -e "$prefix/share/man/man1/velko-crc32.1" ] || fail "an uncompressed velko-crc32.1 is installed too"

# bin/velko-crc32 is a relative link to the real binary, which has busy.gif
# beside it and lives outside bin/.
link="$prefix/bin/velko-crc32"
if [ ! -L "$link" ]; then
  fail "bin/velko-crc32 is not a symbolic link"
else
  case "$(readlink "$link")" in /*) fail "bin/velko-crc32 links to an absolute path" ;; esac
  real=$(readlink -f "$link")
  [ -x "$real" ] && [ -f "$real" ] || fail "bin/velko-crc32 does not lead to an executable file"
  case "$real" in "$(readlink -f "$prefix")"/*) ;; *) fail "the real binary lies outside the tree: $real" ;; esac
  [ "$(dirname "$real")" != "$(readlink -f "$prefix/bin")" ] || fail "the real binary sits in bin/"
  [ -f "$(dirname "$real")/busy.gif" ] || fail "busy.gif is not beside the real binary"
fi

# Icons: each size a PNG of exactly that size, the scalable one an SVG.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for s in 16 32 48 128 256; do
  icon="$prefix/share/icons/hicolor/${s}x${s}/apps/velko-crc32.png"
  if [ ! -f "$icon" ]; then
    fail "missing ${s}x${s} icon"
  elif [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    fail "${s}x${s} icon is not a PNG"
  elif [ "$(png_size "$icon")" != "${s}x${s}" ]; then
    fail "${s}x${s} icon is $(png_size "$icon")"
  fi
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/velko-crc32.svg" 2>/dev/null || fail "scalable icon is not SVG"

# The menu entry and the metadata pass the desktop's validators, and point
# at what was installed.
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# One file from "Open with", taken as a path even when named like an option.
grep -qx 'Exec=velko-crc32 -- %f' "$desktop" || fail "Exec is not 'velko-crc32 -- %f'"
grep -qx 'Icon=velko-crc32' "$desktop" || fail "Icon is not velko-crc32"
# A checksum tool takes over no file type: it is offered, never the default.
! grep -q '^MimeType=' "$desktop" || fail "the menu entry claims $(grep '^MimeType=' "$desktop")"
# One name on the desktop: the entry's name is the window's.
grep -qx 'Name=Velko-Quorbit' "$desktop" || fail "Name is not Velko-Quorbit"
grep -qx 'GenericName=CRC-32 checksum verifier' "$desktop" || fail "GenericName is not 'CRC-32 checksum verifier'"
grep -q '<name>Velko-Quorbit</name>' "$metainfo" || fail "metainfo's name is not Velko-Quorbit"

# The file managers' context-menu actions, where they look for them, with
# the command line they start for one and for two files.
python3 "$src/tests/install/check_filemanagers.py" "$prefix" || fail "file manager actions"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"[0-9]" "$metainfo" || fail "metainfo has no release version"

# Manual pages format without warnings.
if command -v groff > /dev/null; then
  for page in "$prefix"/share/man/man1/velko-crc32*.1.gz; do
    [ -f "$page" ] || continue
    out=$(zcat "$page" | groff -man -ww -z 2>&1)
    [ -z "$out" ] || fail "$(basename "$page"): $out"
  done
fi

# The installed window program answers --help and --version without any
# display, and its version is the package's.
"$src/tests/install/check-window-options.sh" "$prefix/bin/velko-crc32" "${changelog_version%-*}" \
  || fail "the installed velko-crc32's options"

# The window's class (WM_CLASS) is the name the menu entry and the window's
# title show, and the menu entry says which class is its window's.
"$prefix/bin/velko-crc32" > "$work/class.log" 2>&1 &
class_pid=$!
class_window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$class_pid" 2> /dev/null | head -n 1)
if [ -z "$class_window" ]; then
  fail "the installed window did not appear: $(cat "$work/class.log")"
else
  wm_class=$(xprop -id "$class_window" WM_CLASS)
  [ "$wm_class" = 'WM_CLASS(STRING) = "velko-crc32", "Velko-Quorbit"' ] || fail "the window's $wm_class"
  title=$(xdotool getwindowname "$class_window")
  case "$title" in Velko-Quorbit*) ;; *) fail "the window's title is '$title'" ;; esac
  grep -qx 'StartupWMClass=Velko-Quorbit' "$desktop" || fail "the menu entry does not name the window's class Velko-Quorbit"
fi
kill "$class_pid" 2> /dev/null
wait "$class_pid" 2> /dev/null

# The command-line program works from the tree: the CRC-32 check value.
printf '123456789' > "$work/check.txt"
sum=$("$prefix/bin/velko-crc32sum" "$work/check.txt" 2>&1)
grep -qi '^cbf43926' <<< "$sum" || fail "velko-crc32sum printed: $sum"

# The installed window, started through the link with a large file, shows
# the busy animation while it works; without busy.gif beside the binary it
# shows nothing there. The file is sparse: large but cheap.
truncate -s 8G "$work/big.bin"
watch_window() {  # tree, seconds: 0 when the animation was seen
  "$1/bin/velko-crc32" "$work/big.bin" > "$work/window.log" 2>&1 &
  local pid=$!
  "$probe" "$2" "$work/window-$3.png"
  local rc=$?
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  return $rc
}
watch_window "$prefix" 30 installed || fail "the installed window did not show the busy animation"
cp -a "$prefix" "$work/without-gif"
rm -f "$(dirname "$(readlink -f "$work/without-gif/bin/velko-crc32")")/busy.gif"
if watch_window "$work/without-gif" 6 without-gif; then
  fail "the probe saw an animation without busy.gif: it proves nothing"
fi
rm -f "$work/big.bin"

if ((failures)); then
  echo "$mode install: $failures failure(s)"
  exit 1
fi
echo "$mode install: all checks passed"
