#!/usr/bin/env bash
# The program opens a window titled "sampler8" at the largest whole factor that fits the display,
# shows the start screen pixel for pixel, and Esc ends it with the text rows of the terminal it
# came from (25 without one).
source "$(dirname "$0")/lib.sh"
start_x
launch
[ "$(xdotool getwindowname "$window")" = sampler8 ] || fail "the title is $(xdotool getwindowname "$window")"
[ "$(window_size)" = 1280x960 ] || fail "window is $(window_size), expected 1280x960 on a $screen_size display"
expect_screen start
keys Escape
expect_exit 25
