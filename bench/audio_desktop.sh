#!/usr/bin/env bash
# The desktop host's sound on SDL's file driver: CPU per second of audio and write-to-device time.
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/out.raw" SDL_DISKAUDIOFILEIN="$out/in.raw" \
  "$build/bench/audio_desktop" 2>/dev/null
echo "output file: $(($(stat -c %s "$out/out.raw") / 2)) frames"
