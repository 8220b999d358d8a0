#!/usr/bin/env bash
# Makes the icon's PNG sizes from data/icons/sampler8.svg with rsvg-convert (librsvg2-bin), and the
# window's icons, the 48- and 256-pixel ones as raw RGBA bytes that the program holds, with
# ImageMagick; and the browser page's maskable icon from sampler8-maskable.svg. Run it
# after changing the SVG and commit what it makes; a test checks the two agree.
#   usage: make-icons.sh [OUTPUT_DIR]   (default data/icons)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/data/icons}
for size in 16 24 32 48 64 128 192 256 512; do
  mkdir -p "$out/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$here/data/icons/sampler8.svg" -o "$out/${size}x${size}/sampler8.png"
done
for size in 48 256; do
  convert "$out/${size}x${size}/sampler8.png" -depth 8 "RGBA:$out/${size}x${size}/sampler8.rgba"
done
mkdir -p "$out/512x512"
rsvg-convert -w 512 -h 512 "$here/data/icons/sampler8-maskable.svg" -o "$out/512x512/sampler8-maskable.png"
