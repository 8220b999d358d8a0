#!/usr/bin/env bash
# Through a private sound server, judged by its null sink's monitor: the sink suspends once the
# program rests (its stream closed, not held), F1 after that rest is heard, and a key during a play
# silences the tone there, well before the play's end.
source "$(dirname "$0")/audio_lib.sh"
start_sound_server

# 64,000 samples of a 1 kHz tone at rate code 132: a play of 6.7 s.
write_tone "$work/tone.snd" 1000 64000

sink_state() { "$sound_server" state "$work/server"; }
# Waits up to 5 s for the sink to suspend.
expect_suspended() {
  for _ in $(seq 50); do
    [ "$(sink_state)" = SUSPENDED ] && return 0
    sleep 0.1
  done
  fail "$1: the sink is $(sink_state), not suspended"
}

start_x
cd "$work"
launch SDL_AUDIODRIVER=pulseaudio
keys F4
sleep 0.3
typed tone.snd
keys Return
expect_suspended "at rest after the start"

# F1 after the rest, a key 1 s into the play, then the rest again. The monitor of a suspended
# sink delivers its first block after about 2 s; what it records starts then. It keeps the sink
# running while it records, so the rest is looked at once it has ended.
parec -d null.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=10 >"$work/heard.raw" &
recorder_pid=$!
for _ in $(seq 100); do
  [ -s "$work/heard.raw" ] && break
  sleep 0.05
done
sleep 0.5
keys F1
sleep 1
keys space
sleep 1.5
kill "$recorder_pid"
expect_suspended "after a play stopped by a key"
quit_program

# The tone's frames move by more than 150 from one to the next; the level a stop leaves decays by
# less than 20 a frame. Heard: a stretch of tone, ended by the key: far shorter than the 6.7 s.
report=$(python3 - "$work/heard.raw" <<'PY'
import array, sys
frames = array.array("h", open(sys.argv[1], "rb").read())
moving = [i for i in range(1, len(frames)) if abs(frames[i] - frames[i - 1]) > 150]
if not moving:
    print("no tone heard")
    sys.exit(1)
seconds = (moving[-1] - moving[0]) / 48000
print(f"tone heard for {seconds:.2f} s")
sys.exit(0 if 0.5 < seconds < 3 else 1)
PY
) || fail "$report"
echo "$report"
