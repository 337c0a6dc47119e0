#!/usr/bin/env bash
# Installs, when missing, the Debian packages the Windows build and its tests need: MinGW-w64 GCC
# with the posix thread model, NSIS, Wine, and the tools the library builds use.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  libz-mingw-w64-dev nsis nasm ninja-build pkg-config dpkg-dev zip unzip tcl8.6 nlohmann-json3-dev
  wine64 wine xvfb xauth fonts-noto-cjk
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
