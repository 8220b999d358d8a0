#!/usr/bin/env bash
# Without a display the program says so on stderr, first and alone on one line, and ends with
# status 1: that none is named, or that the one named could not be opened. An audio file given is
# not converted first, and no library's own complaint comes before the line.
source "$(dirname "$0")/lib.sh"
python3 -c 'import sys, wave
w = wave.open(sys.argv[1], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(bytes(1600)); w.close()' "$work/tone.wav"
export XDG_CACHE_HOME=$work/cache

# expect_refusal MESSAGE ENVIRONMENT... -- ARGUMENTS...: the one line of stderr and status 1.
expect_refusal() {
  local message=$1 settings=() status=0
  shift
  while [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  shift
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "${settings[@]}" SDL_AUDIODRIVER=dummy "$sampler8" "$@" \
    >"$work/stdout" 2>"$work/stderr" </dev/null || status=$?
  [ "$status" = 1 ] || fail "${settings[*]} $*: exit status $status, expected 1"
  [ "$(cat "$work/stderr")" = "sampler8: cannot open a window: $message" ] || fail "${settings[*]} $*: stderr is: $(cat "$work/stderr")"
}
expect_refusal "no display (neither DISPLAY nor WAYLAND_DISPLAY names one)" -u DISPLAY --
expect_refusal "no display (neither DISPLAY nor WAYLAND_DISPLAY names one)" -u DISPLAY -- "$work/tone.wav"
[ ! -e "$work/cache/sampler8" ] || fail "the audio file was converted with no display to show it"
expect_refusal "cannot open the display :999 named by DISPLAY" DISPLAY=:999 --
