# Shared by the sound tests, on top of lib.sh: the program with SDL's file audio driver, playing
# into $work/out.raw, and the keys of a recording.
source "$(dirname "$0")/lib.sh"
sound_server=$(cd "$(dirname "$0")/../../.." && pwd)/shared/tools/sound-server

# Starts the program capturing from the file given (which may not exist: then there is no
# capture device), and goes to the work directory, where the program's files are.
start_program() {
  start_x
  cd "$work"
  launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$1"
}

# A sound file of a sine at rate code 132, 100 steps each side of 0x80, from its rising zero
# crossing at sample 0: write_tone FILE HZ SAMPLES.
write_tone() {
  python3 - "$@" <<'PY'
import math, sys
path, hz, count = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
rate = 1193182 / 125
header = bytes([0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0])
samples = bytes(round(128 + 100 * math.sin(2 * math.pi * hz * n / rate)) for n in range(count))
open(path, "wb").write(header + samples)
PY
}

typed() { xdotool type --delay 30 "$1"; }

quit_program() {
  # The program may close its window on the key press, before xdotool sends the release.
  keys Escape 2>/dev/null || true
  wait_exit
}

# F3, the file name and the rate code, up to the prompt to press Enter: to_record_prompt NAME RATE
to_record_prompt() {
  keys F3
  sleep 0.3
  typed "$1"
  keys Return
  sleep 0.3
  typed "$2"
  keys Return
  sleep 0.3
}

# F3, the file name, rate code 132, Enter; a key to stop after `seconds`.
record_at_rate_132() {
  to_record_prompt "$1" 132
  keys Return
  sleep "$2"
  keys space
  sleep 1.5
}

# Starts a private sound server with a null sink (PULSE_SERVER set for what follows, stopped at the
# end), or ends the test as skipped where there is none to start or no pulseaudio and parec:
# start_sound_server [pulseaudio|pipewire] [DIR].
start_sound_server() {
  local kind=${1:-pulseaudio} dir=${2:-$work/server}
  if ! [ -x "$sound_server" ] || ! command -v "$kind" >/dev/null || ! command -v parec >/dev/null; then
    echo "skipped: no $sound_server, or no $kind and parec"
    exit 0
  fi
  eval "$("$sound_server" start "$dir" "$kind")"
  trap '"$sound_server" stop "'"$dir"'"; cleanup' EXIT
}
