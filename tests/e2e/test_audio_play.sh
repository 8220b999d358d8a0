#!/usr/bin/env bash
# Loads a whole buffer of a 500 Hz tone recorded at rate code 132 (F4, name, Enter), sets the right
# mark at the last column of block 4 and plays (F1) with SDL's file audio driver: sox then hears
# 500 Hz for the 26.8 s that 255,900 samples last, unbroken.
source "$(dirname "$0")/audio_lib.sh"

rate_hz=$(python3 -c 'print(1193182 / 125)')
# The header, then 255,984 samples (all that a load takes) of a 500 Hz sine, 100 steps each side
# of 0x80.
python3 - "$work/tone.snd" <<'PY'
import math, sys
rate = 1193182 / 125
header = bytes([0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0])
samples = bytes(round(128 + 100 * math.sin(2 * math.pi * 500 * n / rate)) for n in range(255984))
open(sys.argv[1], "wb").write(header + samples)
PY

start_program "$work/no-input.raw"
keys F4
sleep 0.3
typed tone.snd
keys Return
sleep 1
keys Next Next Next
sleep 1.5  # three redraws of a full-scale trace, a few tenths of a second each
# A right click at column 639 of the waveform: the right mark at 192,000 + 639 x 100.
click_at "$(window_x 639)" "$(window_y 150)" 3
sleep 0.5
keys F1
sleep 28.5
quit_program

[ -s "$work/out.raw" ] || fail "nothing was written to the sound output"
# SDL's file driver says when it opens its input file: a play leaves the capture device closed.
grep -q "Reading from" "$work/stderr" && fail "the capture device was opened for a play"
# Where the tone starts and ends (first and last frame above a tenth of its crest) and the
# longest stretch inside it that stays near silence (a queue that ran dry).
read -r start_s end_s longest_gap_ms < <(python3 - "$work/out.raw" <<'PY'
import array, sys
frames = array.array("h", open(sys.argv[1], "rb").read())
loud = [i for i, f in enumerate(frames) if abs(f) > 1280]
start, end = loud[0], loud[-1]
gap = longest = 0
for f in frames[start:end]:
    gap = gap + 1 if abs(f) < 300 else 0
    longest = max(longest, gap)
print(start / 48000, end / 48000, longest / 48)
PY
)
expected_s=$(python3 -c "print(255900 / $rate_hz)")
duration_s=$(python3 -c "print($end_s - $start_s)")
python3 -c "import sys; sys.exit(abs($duration_s - $expected_s) <= 0.02 * $expected_s)" &&
  fail "the tone lasts $duration_s s, not $expected_s s"
python3 -c "import sys; sys.exit($longest_gap_ms <= 2)" && fail "the tone breaks off for $longest_gap_ms ms"

# sox's frequency estimate counts crossings, so the converter's steps are filtered off first.
frequency_hz=$(sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/out.raw" -n \
  trim "$(python3 -c "print($start_s + 0.5)")" "$(python3 -c "print($duration_s - 1)")" \
  lowpass 1500 stat 2>&1 | awk '/Rough   frequency/ {print $3}')
python3 -c "import sys; sys.exit(abs($frequency_hz - 500) <= 2.5)" && fail "the tone is at $frequency_hz Hz, not 500 Hz"
echo "tone: $frequency_hz Hz for $duration_s s (expected 500 Hz for $expected_s s), longest gap $longest_gap_ms ms"
