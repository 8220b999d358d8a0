#!/usr/bin/env bash
# Records for about 2 s at rate code 132 (F3, name, rate, Enter, a key to stop) from SDL's file
# audio driver fed with 1000 Hz plus as strong a 7000 Hz, above half the 9,545 Hz sample rate:
# the file holds 1000 Hz at its level, and the 7000 Hz does not fold back to 2,545 Hz.
source "$(dirname "$0")/audio_lib.sh"

# 10 s of input, 16-bit mono at 48 kHz: 1000 Hz and 7000 Hz, each a quarter of full scale.
python3 - "$work/input.raw" <<'PY'
import array, math, sys
tone = lambda t: 8192 * math.sin(2 * math.pi * 1000 * t) + 8192 * math.sin(2 * math.pi * 7000 * t)
array.array("h", (round(tone(n / 48000)) for n in range(480000))).tofile(open(sys.argv[1], "wb"))
PY

start_program "$work/input.raw"
record_at_rate_132 rec.snd 2
quit_program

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
