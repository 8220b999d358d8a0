#!/usr/bin/env bash
# Records for about 2 s at rate code 132 (F3, name, rate, Enter, a key to stop) from SDL's file
# audio driver fed with 1000 Hz plus as strong a 7000 Hz, above half the 9,545 Hz sample rate:
# the file holds 1000 Hz at its level, and the 7000 Hz does not fold back to 2,545 Hz.
set -euo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
display=":$((90 + RANDOM % 400))"
cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# 10 s of input, 16-bit mono at 48 kHz: 1000 Hz and 7000 Hz, each a quarter of full scale.
python3 - "$work/input.raw" <<'PY'
import array, math, sys
tone = lambda t: 8192 * math.sin(2 * math.pi * 1000 * t) + 8192 * math.sin(2 * math.pi * 7000 * t)
array.array("h", (round(tone(n / 48000)) for n in range(480000))).tofile(open(sys.argv[1], "wb"))
PY

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display

cd "$work"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw" \
  "$binary" >"$work/stdout.txt" 2>"$work/stderr.txt" &
program=$!
window=$(timeout 20 xdotool search --sync --pid "$program" --name sampler8 | head -1) ||
  fail "no window: $(cat "$work/stderr.txt")"
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" F3
sleep 0.3
xdotool type --window "$window" --delay 30 rec.snd
xdotool key --window "$window" Return
sleep 0.3
xdotool type --window "$window" --delay 30 132
xdotool key --window "$window" Return
sleep 0.3
xdotool key --window "$window" Return
sleep 2
xdotool key --window "$window" space
sleep 1.5
# The program may close its window on the key press, before xdotool sends the release.
xdotool key --window "$window" Escape 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not quit on Esc"
wait "$program" || true  # its status is the text mode's rows
program=

[ -s "$work/rec.snd" ] || fail "no recording was written"
header=$(head -c 10 "$work/rec.snd" | od -An -tu1 | tr -s ' ')
[ "$header" = " 255 85 255 170 255 85 255 170 8 132" ] || fail "the recording's header is$header"
tail -c +17 "$work/rec.snd" >"$work/samples.u8"
samples=$(stat -c %s "$work/samples.u8")
[ "$samples" -gt 9545 ] || fail "only $samples samples were recorded"

# The recording after its first 0.2 s, measured by single-frequency DFTs: the strongest frequency
# from 980 to 1020 Hz and its level, and the level at 2,545 Hz, where 7000 Hz would fold to.
read -r peak_hz level_peak level_2545 < <(python3 - "$work/samples.u8" <<'PY'
import math, sys
rate = 1193182 / 125
data = [v - 128 for v in open(sys.argv[1], "rb").read()[int(0.2 * rate):]]
def level(hz):
    turn = 2 * math.pi * hz / rate
    re = sum(v * math.cos(turn * n) for n, v in enumerate(data))
    im = sum(v * math.sin(turn * n) for n, v in enumerate(data))
    return 2 * math.hypot(re, im) / len(data)
peak = max(range(980, 1021), key=level)
print(peak, level(peak), level(2 * rate - 7000 - rate))
PY
)
python3 -c "import sys; sys.exit(abs($peak_hz - 1000) <= 5)" && fail "the recording is at $peak_hz Hz"
# 8192 of 32768 is 32 steps of the input byte.
python3 -c "import sys; sys.exit(abs($level_peak - 32) <= 3)" && fail "1000 Hz was recorded $level_peak steps strong"
python3 -c "import sys; sys.exit($level_2545 < 0.32)" && fail "7000 Hz folded back $level_2545 steps strong"
echo "recording: $samples samples, $peak_hz Hz at $level_peak steps, 2545 Hz at $level_2545 steps"
