#!/usr/bin/env bash
# Without a display the program says so on stderr and ends with status 1: that none is named, or
# that the one named could not be opened.
source "$(dirname "$0")/lib.sh"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$sampler8" >"$work/stdout" \
  2>"$work/stderr" </dev/null || status=$?
[ "$status" = 1 ] || fail "exit status $status, expected 1"
grep -q "sampler8: cannot open a window" "$work/stderr" || fail "no message on stderr: $(cat "$work/stderr")"
grep -q "neither DISPLAY nor WAYLAND_DISPLAY names one" "$work/stderr" || fail "unnamed display: $(cat "$work/stderr")"

status=0
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:999 SDL_AUDIODRIVER=dummy "$sampler8" >"$work/stdout" \
  2>"$work/stderr" </dev/null || status=$?
[ "$status" = 1 ] || fail "DISPLAY=:999: exit status $status, expected 1"
grep -q "sampler8: cannot open a window: cannot open the display :999 named by DISPLAY" "$work/stderr" ||
  fail "DISPLAY=:999: $(cat "$work/stderr")"
