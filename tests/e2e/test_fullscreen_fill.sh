#!/usr/bin/env bash
# Full screen on a 1280x800 display fills its height, the 4:3 kept (1067x800 at 106,0), and
# toggled twice during a play it leaves the play going and the screen as the program drew it.
source "$(dirname "$0")/lib.sh"
screen_size=1280x800
start_x
start_window_manager
launch
keys alt+Return
expect_window_size 1280x800
# What is not the black letterbox, as WIDTHxHEIGHT+LEFT+TOP.
bounds=""
for _ in $(seq 40); do
  import -window "$window" "$work/full.png"
  bounds=$(im_convert "$work/full.png" -bordercolor black -border 1 -format '%@' info: |
    awk -F'[x+]' '{print $1 "x" $2 "+" $3 - 1 "+" $4 - 1}')
  [ "$bounds" = 1067x800+106+0 ] && break
  sleep 0.1
done
[ "$bounds" = 1067x800+106+0 ] || fail "full screen at 1280x800 shows the frame at $bounds"

# During a play (the silent first block, about 6.7 s) the window leaves full screen and takes it again.
send key:F1
expect_title "sampler8 - playing"
keys alt+Return
sleep 0.3
keys alt+Return
expect_window_size 1280x800
sleep 0.3
[ "$(title)" = "sampler8 - playing" ] || fail "the play ended at the toggles: $(title)"
send key:Home
expect_title "sampler8"
keys alt+Return
expect_window_size 640x480
expect_screen after-toggles key:F1 key:Home
send key:Esc
expect_exit 25
