# Shared by the sound tests: a private X display, the program started in a work directory with
# SDL's file audio driver, keys sent to its window, and its end on Esc.
set -euo pipefail
binary=$(realpath "$1")
work=$(mktemp -d)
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

# Starts Xvfb on a free display and the program on it, playing into $work/out.raw and capturing
# from the file given (which may not exist: then there is no capture device).
start_program() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  cd "$work"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$1" \
    "$binary" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  program=$!
  window=$(timeout 20 xdotool search --sync --pid "$program" --name sampler8 | head -1) ||
    fail "no window: $(cat "$work/stderr.txt")"
  sleep 0.5
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

keys() { xdotool key --window "$window" "$@"; }
typed() { xdotool type --window "$window" --delay 30 "$1"; }

quit_program() {
  # The program may close its window on the key press, before xdotool sends the release.
  xdotool key --window "$window" Escape 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program" 2>/dev/null && fail "the program did not quit on Esc"
  wait "$program" || true  # its status is the text mode's rows
  program=
}

# F3, the file name, rate code 132, Enter; a key to stop after `seconds`.
record_at_rate_132() {
  keys F3
  sleep 0.3
  typed "$1"
  keys Return
  sleep 0.3
  typed 132
  keys Return
  sleep 0.3
  keys Return
  sleep "$2"
  keys space
  sleep 1.5
}
