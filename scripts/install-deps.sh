#!/usr/bin/env bash
# Installs every Debian package Vitrell needs to build, run and test, when missing.
# Usage: scripts/install-deps.sh [--with-bench] [--with-fuzz]   (run as root, or with sudo available)
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  tcl8.6-dev tk8.6-dev tkdnd
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libwebp-dev libtiff-dev libdeflate-dev libstb-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick fonts-dejavu-core fonts-noto-cjk xdg-utils time
)
for option in "$@"; do
  case "$option" in
    --with-bench) packages+=(hyperfine plasma-workspace-wallpapers gnome-backgrounds) ;;
    --with-fuzz) packages+=(clang libclang-rt-14-dev) ;;  # libFuzzer and the sanitizer runtimes
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
