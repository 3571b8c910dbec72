#!/usr/bin/env bash
# Installs every package the build and the tests need on a Debian 12 machine.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64
  # Wine's own preloader reserves the addresses Windows programs expect before
  # anything else is mapped. Without it, the randomly placed program break
  # sometimes lies over the shared user data page, and Wine fails to start a
  # program ("failed to map the shared user data"), a test or a tool run alike.
  wine64-preloader
  # Marlett, which Wine draws title-bar buttons with ("0 1 r" without it).
  fonts-wine
  xvfb xauth xdotool
  fonts-nanum
  imagemagick
  googletest
  nlohmann-json3-dev
  # Building the image tool from its sources (third_party/imagemagick).
  make pkg-config curl ca-certificates xz-utils nasm patch
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
