#!/usr/bin/env bash
# Installs what the builds, tests and demo need, from Debian's packages. Safe to run again.
set -eu
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libbenchmark-dev
      g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb x11-apps imagemagick
      librsvg2-bin xcompmgr libcairo2-dev libpng-dev fonts-liberation fonts-droid-fallback
      binutils-mingw-w64-x86-64 zip unzip)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
