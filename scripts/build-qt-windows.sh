#!/bin/bash
# Builds a static Qt 6.4.2 (Core, Gui, Widgets) for 64-bit Windows from
# Debian's own qt6-base source package, with Debian's mingw-w64 (posix
# threads) and the Linux Qt as host tools, into a cache folder outside the
# repository. The Windows build of the window (the windows-gui stage of
# scripts/test.sh) is made against it.
#
#   scripts/build-qt-windows.sh            build, or do nothing when the cache is complete
#   scripts/build-qt-windows.sh --print    print the cache folder and exit
#   scripts/build-qt-windows.sh --check    exit 0 when the cache is complete, 1 when not
#
# The cache is $VELKO_QT_WINDOWS_CACHE, by default
# ~/.cache/velko-crc32/qt-6.4.2-mingw-w64-static-<options>; it is complete
# when its stamp file names this version and these options. The source is
# fetched through apt with a private sources list (the machine's own package
# sources are not changed) from the Debian archive the machine already uses.
set -euo pipefail

version=6.4.2
# Every option that changes what is built; their digest names the cache.
options=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  # "no" rather than FEATURE_opengl=OFF alone: it also turns off dynamic GL,
  # whose code in the Windows platform plugin needs OpenGL's types.
  -DINPUT_opengl=no -DFEATURE_opengl=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON -DINPUT_openssl=no
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
)
tag=$(printf '%s\n' "$version" "${options[@]}" | sha256sum | cut -c1-12)
cache=${VELKO_QT_WINDOWS_CACHE:-$HOME/.cache/velko-crc32/qt-$version-mingw-w64-static-$tag}
stamp="$cache/velko-qt-complete"
expected_stamp="qtbase $version static mingw-w64 $tag"

if [[ ${1:-} == --print ]]; then
  echo "$cache"
  exit 0
fi

complete() { [[ -f $stamp && $(cat "$stamp") == "$expected_stamp" ]]; }
if [[ ${1:-} == --check ]]; then
  complete
  exit
fi

if complete; then
  echo "Qt $version for Windows is already built in $cache"
  exit 0
fi

echo "Building a static Qt $version for Windows into $cache."
echo "This takes about 30 minutes on two idle cores (about 1,100 build steps, 55 minutes of processor time)"
echo "and needs about 3 GB of disk while it builds; the result is about 110 MB."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
needed=(g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools ninja-build cmake dpkg-dev xz-utils)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=${VELKO_QT_WINDOWS_WORK:-$HOME/.cache/velko-crc32/qt-$version-work}
mkdir -p "$work/lists/partial"

# The archive the machine already installs Debian's packages from.
archive=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
  grep -m1 -v -e security -e updates || true)
archive=${archive:-http://deb.debian.org/debian/}
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $codename main" >"$work/src.list"
apt_private=(-o Dir::Etc::sourcelist="$work/src.list" -o Dir::Etc::sourceparts=- -o Dir::State::Lists="$work/lists")

src="$work/qtbase-everywhere-src-$version"
if [[ ! -f $src/CMakeLists.txt ]]; then
  apt-get "${apt_private[@]}" update
  (cd "$work" && apt-get "${apt_private[@]}" source --download-only qt6-base)
  orig=$(ls "$work"/qt6-base_"$version"*.orig.tar.xz | head -n1)
  tar -C "$work" -xJf "$orig"
fi

toolchain="$work/toolchain.cmake"
# The project's toolchain without its Wine emulator and link flags.
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

start=$SECONDS
rm -rf "$cache"
cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$cache" "${launcher[@]}" "${options[@]}"
ninja -C "$work/build" -j"$(nproc)"
ninja -C "$work/build" install
echo "$expected_stamp" >"$stamp"
rm -rf "$work/build"
echo "Qt $version for Windows built in $(((SECONDS - start) / 60)) minutes: $cache"
