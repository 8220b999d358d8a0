#!/usr/bin/env bash
# Time of sampler8-convert turning a 30-second 44.1 kHz stereo WAV into a sound file, against sox
# doing the same in one run: mix to mono, very-high-quality resampling to the rate code's rate,
# dither to unsigned 8 bits, cut to the 255968 samples a sound file holds. Best of five runs each.
# Usage: bench/bench_convert.sh BUILD_DIR
set -euo pipefail
convert=$(realpath "${1:-build}/tools/sampler8-convert")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=5

# A steady tone on the left, a sweep on the right.
sox -D -n -r 44100 -c 2 -b 16 "$work/source.wav" synth 30 sine 220 sine 1500-6000 gain -3

now_ns() { date +%s%N; }
# Best wall time in ms of `runs` runs of the command given.
best_ms() {
  local best=0 start elapsed
  for _ in $(seq $runs); do
    start=$(now_ns)
    "$@" >/dev/null 2>&1
    elapsed=$(($(now_ns) - start))
    if [ "$best" -eq 0 ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.1f", ns / 1e6 }'
}

echo "30 s 44100 Hz stereo 16-bit WAV to a sound file, best of $runs runs"
for code in 230 132; do
  rate_hz=$(awk -v r=$code 'BEGIN { printf "%.4f", 1193182 / (257 - r) }')
  ours=$(best_ms "$convert" to-sound "$work/source.wav" "$work/out.snd" --rate-code $code)
  theirs=$(best_ms sox "$work/source.wav" -t u8 "$work/out.raw" channels 1 rate -v "$rate_hz" dither trim 0 255968s)
  awk -v code=$code -v hz="$rate_hz" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    printf "  rate code %d (%.0f Hz): sampler8-convert %.1f ms, sox %.1f ms, ratio %.2f\n", code, hz, ours, theirs, ours / theirs
  }'
done
