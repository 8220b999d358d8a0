#!/usr/bin/env bash
# A close request sent the moment the window is visible, before anything else reaches it, ends the
# program with the break's 130, every time of many in a row.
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
echo "$runs of $runs closed at once"
