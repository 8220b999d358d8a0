#!/usr/bin/env bash
# Recording through a private sound server from its null sink's monitor, while a 1 kHz tone plays
# into the sink: the take starts with the tone, not with silence while the server's first
# fragments come, and a key or an interrupt once the tone has played out keeps the tone's end (the
# input that comes while the capture runs is held back as far as the sound). A stop key typed
# with the Enter that starts a take, through SDL's file driver and through the server, was there
# before the capture opened and is not held back: the recorder finds it at its first look, after
# 16 samples, whatever the rate.
source "$(dirname "$0")/audio_lib.sh"
start_sound_server

start_x
cd "$work"
head -c 960000 /dev/zero >"$work/silence.raw"
for driver in disk pulseaudio; do
  for rate in 1 132 255; do
    rm -f "$work/quick.snd"
    launch SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/silence.raw"
    to_record_prompt quick.snd "$rate"
    xdotool key --delay 0 Return x
    sleep 1.5
    quit_program
    size=$(stat -c %s "$work/quick.snd" 2>/dev/null || echo none)
    [ "$size" = 32 ] || fail "through $driver at rate $rate, a stop key typed with the Enter left a take of $size bytes"
  done
done
echo "a stop key typed with the Enter: 32-byte takes at rates 1, 132 and 255 through SDL's file driver and the server"

# 3 s of 1 kHz at a quarter of full scale (32 steps of the input byte), 16-bit mono at 48 kHz.
python3 - "$work/tone.raw" <<'PY'
import array, math, sys
array.array("h", (round(8192 * math.sin(2 * math.pi * 1000 * n / 48000)) for n in range(144000))).tofile(
    open(sys.argv[1], "wb"))
PY

# The take stops by a key, and by an interrupt from the terminal, which ends the program (status
# 130) with the take kept: each once the tone has played out.
for stop in key SIGINT; do
  rm -f "$work/rec.snd"
  launch SDL_AUDIODRIVER=pulseaudio
  to_record_prompt rec.snd 132
  # The tone is heard on the monitor before the recording starts: a sink resuming from suspension
  # takes a while to play what it is given.
  parec -d null.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=10 >"$work/heard.raw" &
  listener_pid=$!
  pacat --playback --format=s16le --rate=48000 --channels=1 "$work/tone.raw" &
  player_pid=$!
  for _ in $(seq 100); do
    [ "$(stat -c %s "$work/heard.raw")" -ge 28800 ] && break
    sleep 0.05
  done
  keys Return
  # pacat ends once the server has played the tone out: the stop follows at once.
  wait "$player_pid"
  if [ "$stop" = key ]; then
    keys space
    sleep 1.5
    kill "$listener_pid"
    quit_program
  else
    kill -INT "$program_pid"
    kill "$listener_pid"
    expect_exit 130
  fi

  [ -s "$work/rec.snd" ] || fail "stopped by $stop: no recording was written"
  tail -c +17 "$work/rec.snd" >"$work/samples.u8"
  # The take's first 20 ms and its last 50 ms: the tone's level in each (its largest step from the
  # centre), and the tone's end: where it falls silent before the take's end.
  read -r first_level last_level < <(python3 - "$work/samples.u8" <<'PY'
import sys
data = [abs(v - 128) for v in open(sys.argv[1], "rb").read()]
rate = 1193182 / 125
print(max(data[:int(0.02 * rate)]), max(data[-int(0.05 * rate):]))
PY
  )
  [ "$first_level" -ge 16 ] || fail "stopped by $stop: the take starts in silence (its first 20 ms reach $first_level steps)"
  [ "$last_level" -le 2 ] || fail "stopped by $stop: the take ends inside the tone (its last 50 ms reach $last_level steps)"
  echo "stopped by $stop: the take's first 20 ms reach $first_level steps, its last 50 ms $last_level"
done
