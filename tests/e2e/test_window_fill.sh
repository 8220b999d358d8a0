#!/usr/bin/env bash
# The screen fills its window with its 4:3 kept: at 1200x900 it is shown whole at 1.875x, each
# window pixel the average of the screen pixels it covers, and a click there sets the mark of the screen
# pixel under the pointer. Odd sizes (641x1, 10000x10) leave it running, and a window of a whole
# factor shows the scripted picture pixel for pixel again.
source "$(dirname "$0")/lib.sh"
start_x

# The frame's place in a screenshot, as WIDTHxHEIGHT+LEFT+TOP: what is not the black letterbox.
frame_bounds() {
  im_convert "$1" -bordercolor black -border 1 -format '%@' info: |
    awk -F'[x+]' '{print $1 "x" $2 "+" $3 - 1 "+" $4 - 1}'
}

launch
xdotool windowsize "$window" 1200 900
expect_window_size 1200x900
# The pointer in the middle of screen pixel x's span of the window; x 640 at its last column.
fill_x() { if [ "$1" = 640 ]; then echo 1199; else echo $((($1 * 2 + 1) * 1200 / 1280)); fi; }
fill_y() { echo $((($1 * 2 + 1) * 900 / 960)); }
click_at "$(fill_x 100)" "$(fill_y 100)" 1
click_at "$(fill_x 373)" "$(fill_y 299)" 3
sleep 0.3
(cd "$work" && "$render_script" "$work/expected-1x.png" click:100,100,1 click:373,299,2 >/dev/null 2>&1) || true
[ -s "$work/expected-1x.png" ] || fail "render_script gave no picture"
# -scale averages the pixels each new pixel covers, as the window does; 1% for the rounding.
im_convert "$work/expected-1x.png" -scale 1200x900 "$work/expected.png"
for _ in $(seq 40); do
  import -window "$window" "$work/fill.png"
  error=$(compare -metric AE -fuzz 1% "$work/fill.png" "$work/expected.png" null: 2>&1 || true)
  [ "$error" = 0 ] && break
  sleep 0.1
done
bounds=$(frame_bounds "$work/fill.png")
[ "$bounds" = 1200x900+0+0 ] || fail "at 1200x900 the frame lies at $bounds"
[ "$error" = 0 ] || { cp "$work/fill.png" "$work/expected.png" "$artifacts/"; fail "at 1200x900, $error pixels differ from the scripted picture scaled (see $artifacts)"; }

# Sizes no window manager would allow: the program goes on, and draws its frame again when given room.
for size in "641 1" "10000 10" "1 641"; do
  xdotool windowsize "$window" $size
  sleep 0.3
  kill -0 "$program_pid" || fail "the program ended at $size"
done
xdotool windowsize "$window" 1280 960
expect_window_size 1280x960
send click:640,50,1
expect_screen back-at-2x click:100,100,1 click:373,299,2 click:640,50,1
send key:Esc
expect_exit 25
