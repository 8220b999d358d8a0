#!/usr/bin/env bash
# Installs the Debian packages that sampler8 needs, when missing. The lists are kept here and
# nowhere else: `run` for building and running the programs, `test` for what the tests, checks
# and packaging add, `web` for the browser version's build.
#   usage: install-deps.sh LIST...   (run, test, web)
set -euo pipefail
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev           # the window, keyboard, mouse and sound of the desktop host
  libx11-dev            # the desktop host's watch on a failing X display
  libpulse-dev          # the desktop host's sound and recording through a PulseAudio or PipeWire server
  console-setup-linux   # the console font the 8x16 glyph table is made from
  libsndfile1-dev libsoxr-dev  # the converter
)
test_packages=(
  git python3 clang clang-format libclang-rt-14-dev libgtest-dev
  xvfb xdotool x11-utils evilwm  # the end-to-end tests' display and window manager
  imagemagick sox espeak-ng                 # screenshots compared, sound judged, a voice to record
  pulseaudio pulseaudio-utils libsox-fmt-pulse  # the benches' private sound server, its peers' way to it
  pipewire pipewire-pulse wireplumber dbus       # the same through PipeWire, as most desktops now run
  desktop-file-utils shared-mime-info libglib2.0-bin groff-base librsvg2-bin  # the install tree
  appstream lintian                         # the software centres' entry, the .deb's checks
  chromium firefox-esr webkit2gtk-driver    # the engines that the browser version's tests drive
  lame                                      # an MP3 for the page to add
)
# Debian's Emscripten, and the node and acorn that its JavaScript tools run on.
web_packages=(emscripten nodejs node-acorn)
packages=()
for list in "$@"; do
  case $list in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    web) packages+=("${web_packages[@]}") ;;
    *) echo "usage: $0 LIST... (run, test, web)" >&2; exit 2 ;;
  esac
done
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
