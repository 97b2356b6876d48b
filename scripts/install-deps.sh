#!/bin/bash
# Installs the Debian packages the program and its tests are built with.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev libxkbcommon-dev libfontconfig-dev
  libgtest-dev libgmock-dev
  xvfb xauth xdotool python3
  dbus-daemon at-spi2-core python3-dbus python3-pyatspi
  libxcb1-dev libxcb-xfixes0-dev xcompmgr imagemagick
  ccache clang libclang-rt-14-dev clang-format
  fonts-liberation2 fonts-open-sans fonts-dejavu-core
  desktop-file-utils appstream dpkg-dev file lintian x11-utils
  g++-mingw-w64-x86-64-posix wine wine64 xclip
  libssl-dev
  gpgv gnupg
  # The screen reader the end-to-end test listens with: Orca speaking through
  # speech-dispatcher and espeak-ng into a null PulseAudio sink, under openbox.
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng pulseaudio openbox procps
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
