#!/usr/bin/env bash
# Quitting gives the text rows of the terminal the program was started from as its exit status.
source "$(dirname "$0")/lib.sh"
start_x
for rows in 40 50; do
  # `script` gives the program a terminal of its own, sized with stty.
  (cd "$work" && exec script -qec "stty rows $rows cols 100; SDL_AUDIODRIVER=dummy exec '$sampler8'" /dev/null \
    </dev/null >"$work/stdout" 2>"$work/stderr") &
  program_pid=$!
  wait_window
  keys Escape
  expect_exit "$rows"
done
