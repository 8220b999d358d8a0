#!/usr/bin/env bash
# A close request ends the program with the break's 130, every time of many in a row, whenever it
# comes once the window exists: the moment xdotool sees the window visible, and, sent by the probe
# from its own view of the display, the moment the window is created and the moment it is mapped.
source "$(dirname "$0")/lib.sh"
start_x
runs=25
for run in $(seq "$runs"); do
  (cd "$work" && exec env SDL_AUDIODRIVER=dummy "$sampler8" >"$work/stdout" 2>"$work/stderr") &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --classname '^sampler8$' | head -1) ||
    fail "run $run: no window appeared: $(cat "$work/stderr")"
  "$build_dir/tests/e2e_x11_probe" close "$window"
  wait_exit
  [ "$exit_status" = 130 ] || fail "run $run: exit status $exit_status, expected 130"
done
for moment in create map; do
  for run in $(seq "$runs"); do
    status=$(cd "$work" && SDL_AUDIODRIVER=dummy timeout 30 "$build_dir/tests/e2e_x11_probe" close-on "$moment" \
      "$sampler8" 2>"$work/stderr") || fail "close at $moment, run $run: the probe failed: $(cat "$work/stderr")"
    [ "$status" = 130 ] || fail "close at $moment, run $run: $status, expected 130; stderr: $(cat "$work/stderr")"
  done
done
echo "$runs of $runs closed at once, at creation and at mapping each"
