#!/usr/bin/env bash
# Makes samples/demo.snd, the demo sound of the README: three rising tones, a sweep and a spoken
# "sampler eight", about four seconds at rate code 132, converted by sampler8-convert.
# Usage: tools/make_demo_sound.sh [PATH_TO_SAMPLER8_CONVERT]   (needs sox and espeak-ng)
set -euo pipefail
cd "$(dirname "$0")/.."
convert=$(realpath "${1:-build/tools/sampler8-convert}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every piece 16-bit mono at 22050 Hz; sox's own dither is off (-D) so that a re-run gives the
# same bytes.
piece() { sox -D -n -r 22050 -c 1 -b 16 "$work/$1.wav" "${@:2}"; }
piece tone1 synth 0.4 sine 440 fade 0.01 0.4 0.02 gain -4
piece tone2 synth 0.4 sine 660 fade 0.01 0.4 0.02 gain -4
piece tone3 synth 0.4 sine 880 fade 0.01 0.4 0.02 gain -4
piece pause trim 0 0.25
piece sweep synth 1.6 sine 200-3000 fade 0.02 1.6 0.05 gain -4
espeak-ng -s 140 -w "$work/speech_22050.wav" "Sampler eight."
sox -D "$work/speech_22050.wav" -r 22050 -c 1 -b 16 "$work/speech.wav" norm -3
sox -D "$work"/tone{1,2,3}.wav "$work/pause.wav" "$work/sweep.wav" "$work/pause.wav" "$work/speech.wav" \
  "$work/demo.wav"

mkdir -p samples
"$convert" to-sound "$work/demo.wav" samples/demo.snd --rate-code 132
