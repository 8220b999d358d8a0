#!/usr/bin/env bash
# The buttons set the marks at the screen pixel the window shows under the pointer, the frame's
# last window column gives x 640, and a click on "<quit>" ends the program like Esc.
source "$(dirname "$0")/lib.sh"
start_x
launch
# Left mark at column 100 of block 0, zoom to its section, right mark one past the window.
# A click is read from the button state between redraws, as a user clicks after seeing one: so
# the zoomed section is on screen before the next clicks go in.
zoom=(click:100,100,1 key:F2)
send "${zoom[@]}"
expect_screen zoomed "${zoom[@]}"
marks=(click:640,100,2 click:639,200,1)
send "${marks[@]}"
expect_screen marks "${zoom[@]}" "${marks[@]}"
send click:480,325,1
expect_exit 25
