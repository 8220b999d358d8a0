#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing sampler8 need, when missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git python3 clang clang-format libclang-rt-14-dev
  libsdl2-dev libx11-dev libgtest-dev libsndfile1-dev libsamplerate0-dev
  console-setup-linux
  xvfb xdotool x11-utils imagemagick sox espeak-ng evilwm
  # The browser version: its compiler, and the browser that its end-to-end test drives.
  emscripten nodejs node-acorn chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
