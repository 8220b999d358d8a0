#!/usr/bin/env bash
# Started with standard input, output or error closed, the program keeps those numbers from the
# window system's connection and from the files it opens: a WAV dropped on the window, whose
# conversion writes its line to standard error, loads, and Esc still quits.
source "$(dirname "$0")/lib.sh"
drop=$build_dir/tests/e2e_xdnd_drop
export XDG_CACHE_HOME=$work/cache

start_x
cd "$work"
sox -D -n -r 22050 -b 16 tone.wav synth 0.5 sine 440
for closed in 0 1 2; do
  (cd "$work" && exec env SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software bash -c \
    "exec \"\$0\" $closed<&- $closed>&-" "$sampler8" </dev/null >"$work/stdout" 2>"$work/stderr") &
  program_pid=$!
  wait_window
  "$drop" "$window" tone.wav || fail "descriptor $closed closed: the window took no drop"
  expect_title "sampler8 - tone.wav, converted"
  send key:Esc
  expect_exit 25
done
