#!/usr/bin/env bash
# The README's walk-through, step by step as a user does it: load the demo sound, set the marks,
# play, zoom, record a 1000 Hz tone from the capture device, play the recording, quit, and export
# it with the converter. The sound card and the microphone are SDL's file driver.
source "$(dirname "$0")/audio_lib.sh"
build_dir=$(realpath "$2")
repository=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$work/samples"
cp "$repository/samples/demo.snd" "$work/samples/"

# 30 s of capture input, 16-bit mono at 48 kHz: 1000 Hz at a quarter of full scale.
python3 - "$work/microphone.raw" <<'PY'
import array, math, sys
array.array("h", (round(8192 * math.sin(2 * math.pi * 1000 * n / 48000)) for n in range(30 * 48000))).tofile(
    open(sys.argv[1], "wb"))
PY

start_program "$work/microphone.raw"
read -r width _ < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ {sub("x", " ", $2); print $2}')
factor=$((width / 640))
click() { xdotool mousemove --window "$window" $(($1 * factor)) $(($2 * factor)) click "$3"; sleep 0.3; }

# Load the demo sound.
keys F4
sleep 0.3
typed samples/demo.snd
keys Return
sleep 0.5
# Left mark near the start, right mark at 30000; play the 2.9 s between them.
click 10 150 1
click 300 150 3
keys F1
sleep 4
# Zoom in at the left mark, one section on, and back.
keys F2 Next Prior F2
sleep 0.5
# Record about 2 s at rate code 132, then play it from the same marks.
record_at_rate_132 hello.snd 2
keys F1
sleep 4
quit_program

[ -s "$work/hello.snd" ] || fail "the recording was not written"
header=$(head -c 10 "$work/hello.snd" | od -An -tu1 | tr -s ' ')
[ "$header" = " 255 85 255 170 255 85 255 170 8 132" ] || fail "the recording's header is$header"

# What was heard: the loud stretches of the output, split where it stays quiet for 1 s; the
# first is the demo, the last the recording, whose strongest frequency near 1 kHz is measured.
read -r stretches demo_s tone_hz < <(python3 - "$work/out.raw" <<'PY'
import array, math, sys
frames = array.array("h", open(sys.argv[1], "rb").read())
loud = [i for i, f in enumerate(frames) if abs(f) > 1500]
stretches = [[loud[0], loud[0]]] if loud else []
for i in loud[1:]:
    if i - stretches[-1][1] > 48000:
        stretches.append([i, i])
    stretches[-1][1] = i
if len(stretches) < 2:
    print(len(stretches), 0, 0)
    sys.exit()
start, end = stretches[-1]
part = frames[start + 4800:min(end, start + 4800 + 48000)]
def level(hz):
    turn = 2 * math.pi * hz / 48000
    return math.hypot(sum(v * math.cos(turn * n) for n, v in enumerate(part)),
                      sum(v * math.sin(turn * n) for n, v in enumerate(part)))
print(len(stretches), (stretches[0][1] - stretches[0][0]) / 48000, max(range(990, 1011), key=level))
PY
)
[ "$stretches" -ge 2 ] || fail "the output holds $stretches loud stretches, not the demo and the recording"
python3 -c "import sys; sys.exit(not $demo_s > 1.5)" || fail "the demo played for only $demo_s s"
python3 -c "import sys; sys.exit(not abs($tone_hz - 1000) <= 5)" || fail "the recording played back at $tone_hz Hz"

# Export it as the README says.
"$build_dir/tools/sampler8-convert" to-audio hello.snd hello.wav >/dev/null
[ "$(soxi -r hello.wav)" = 9545 ] || fail "the exported WAV's rate is $(soxi -r hello.wav)"
echo "walk-through: demo heard for $demo_s s, recording played back at $tone_hz Hz"
