#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build lld pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  clang libclang-rt-14-dev
  libvterm-dev python3-pyte vttest imagemagick
  lrzsz socat srecord binutils
  xvfb xauth fonts-dejavu-core fonts-dejavu-extra openbox xdotool x11-utils
  dpkg-dev file desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
