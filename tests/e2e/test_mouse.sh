#!/usr/bin/env bash
# The buttons set the marks at the screen pixel the window shows under the pointer, the frame's
# last window column gives x 640, and a click on "<quit>" ends the program like Esc.
source "$(dirname "$0")/lib.sh"
start_x
launch
# Left mark at column 100 of block 0, zoom to its section, right mark one past the window.
inputs=(click:100,100,1 key:F2 click:640,100,2 click:639,200,1)
send "${inputs[@]}"
expect_screen marks "${inputs[@]}"
send click:480,325,1
expect_exit 25
