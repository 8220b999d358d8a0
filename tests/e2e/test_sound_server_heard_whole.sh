#!/usr/bin/env bash
# Every sample heard, through PulseAudio and through PipeWire, judged at the null sink's monitor: a
# play of three tones of 0.35 s each (about a second), from a suspended sink, from an idle one and
# beside another client that keeps the sink awake at its default latency, is heard for each tone's
# length within 50 ms; and a key after the player has ended, while its last frames are still on
# their way, silences them.
source "$(dirname "$0")/audio_lib.sh"

part_samples=3341  # 0.35 s at rate code 132 (9545.5 Hz)
python3 - "$work/three.snd" "$part_samples" <<'PY'
import math, sys
path, n = sys.argv[1], int(sys.argv[2])
rate = 1193182 / 125
samples = bytes(round(128 + 100 * math.sin(2 * math.pi * hz * i / rate)) for hz in (500, 1000, 2000) for i in range(n))
open(path, "wb").write(bytes([0xFF, 0x55, 0xFF, 0xAA] * 2 + [8, 132] + [0] * 6) + samples)
PY

# Seconds of each tone in a recording of the monitor (48 kHz mono s16), "500 1000 2000" in that
# order, told as the engines' tests tell them.
web_tests=$(cd "$(dirname "$0")/../web" && pwd)
heard_parts() {
  python3 - "$1" "$web_tests" <<'PY'
import array, sys
sys.path.insert(0, sys.argv[2])
from engine import heard_seconds
data = open(sys.argv[1], "rb").read()
frames = array.array("h", data[: len(data) // 2 * 2])
print(" ".join("%.2f" % s for s in heard_seconds(frames, (500, 1000, 2000))))
PY
}

sink_state() { "$sound_server" state "$server_dir"; }
wait_sink() {
  for _ in $(seq 100); do
    [ "$(sink_state)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$kind: the sink is $(sink_state), not $1"
}
tap_start() {
  parec -d null.monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 >"$1" &
  tap_pid=$!
}
# Until the program's stream has closed, and a little after: everything it wrote has been heard.
wait_played() {
  sleep 1.2
  for _ in $(seq 80); do
    pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "sampler8"' || break
    sleep 0.1
  done
  sleep 0.3
}

# play STATE: one play of the three tones, the monitor tapped as STATE asks.
play() {
  local state=$1 busy_pid=""
  case $state in
    suspended) wait_sink SUSPENDED ;;
    idle) wait_sink SUSPENDED; tap_start "$work/$kind-$state.raw"; sleep 0.5 ;;
    busy)
      pacat --raw --format=s16le --rate=48000 --channels=1 /dev/zero &
      busy_pid=$!
      sleep 1
      tap_start "$work/$kind-$state.raw"
      sleep 0.5
      ;;
  esac
  [ "$state" = suspended ] && tap_start "$work/$kind-$state.raw"
  keys F1
  wait_played
  kill "$tap_pid"
  [ -n "$busy_pid" ] && kill "$busy_pid"
  wait "$tap_pid" "$busy_pid" 2>/dev/null || true
  local parts
  parts=$(heard_parts "$work/$kind-$state.raw")
  echo "$kind, from a $state sink: heard $parts s of 0.35 s each"
  for part in $parts; do
    python3 -c "import sys; sys.exit(0 if abs($part - 0.35) <= 0.05 else 1)" ||
      fail "$kind, from a $state sink: the tones are heard for $parts s, not 0.35 s each"
  done
}

for kind in pulseaudio pipewire; do
  command -v "$kind" >/dev/null || { echo "skipped: no $kind"; continue; }
  server_dir=$work/server-$kind
  start_sound_server "$kind" "$server_dir"
  start_x
  cd "$work"
  launch SDL_AUDIODRIVER=pulseaudio -- three.snd
  states="suspended idle busy"
  
  for state in $states; do play "$state"; done

  # The key comes after the player has ended, once the title no longer says it plays (it renders
  # 150 to 300 ms ahead), and before the sink has played it all: what it had not played is not
  # heard. The right mark at column 100 (a column is 100 samples) makes the play the first 10,000
  # samples, 1.05 s, not the rest of the screen's span after the sound; the sink is kept awake.
  xdotool mousemove --window "$window" "$(window_x 100)" "$(window_y 150)" mousedown 3 sleep 0.05 mouseup 3
  wait_sink SUSPENDED
  pacat --raw --format=s16le --rate=48000 --channels=1 /dev/zero &
  busy_pid=$!
  sleep 1
  tap_start "$work/$kind-key.raw"
  sleep 0.5
  keys F1
  title_says() { xdotool getwindowname "$window" | grep -q -- "- playing"; }
  for _ in $(seq 200); do title_says && break; sleep 0.01; done
  for _ in $(seq 300); do title_says || break; sleep 0.005; done
  title_says && fail "$kind: the title still says the program plays, seconds after F1"
  keys space
  wait_played
  kill "$tap_pid" "$busy_pid"
  wait "$tap_pid" "$busy_pid" 2>/dev/null || true
  parts=$(heard_parts "$work/$kind-key.raw")
  echo "$kind, a key as the player ended: heard $parts s"
  # Something heard, so the key came while the play was heard; the last tone not to its end (heard
  # whole, it gives 0.35 to 0.36 s).
  python3 -c "import sys; p = list(map(float, '$parts'.split())); sys.exit(0 if sum(p) >= 0.3 and p[2] <= 0.31 else 1)" ||
    fail "$kind: a key after the player of a 1.05 s play ended left $parts s heard"
  quit_program
  "$sound_server" stop "$server_dir"
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
