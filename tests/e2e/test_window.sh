#!/usr/bin/env bash
# The window shows the application's icon and keeps the frame's 4:3 shape whatever its size: with
# --scale=integer a resized window letterboxes the frame at a whole factor and the pointer is
# clamped into it; Alt+Enter toggles fullscreen and never reaches the program.
source "$(dirname "$0")/lib.sh"
start_x

# The window carries the application's icon at 48 and 256 pixels, pixel for pixel, for task bars
# and switchers.
launch -- --scale=integer
icons=$(dirname "$0")/../../data/icons
xprop -len 1000000 -notype -id "$window" 32c _NET_WM_ICON | python3 -c '
import sys
words = [int(w) for w in sys.stdin.read().split("=", 1)[1].replace(",", " ").split()]
expected = []
for size, name in zip((48, 256), sys.argv[1:]):
    rgba = open(name, "rb").read()
    expected += [size, size] + [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2] for i in range(0, len(rgba), 4)]
sys.exit(words != expected)' "$icons/48x48/sampler8.rgba" "$icons/256x256/sampler8.rgba" ||
  fail "the window has not the 48- and 256-pixel icons: $(xprop -id "$window" _NET_WM_ICON | head -c 200)"

# Resized to 1000x800 the frame is shown once, centred at (180, 160), on black.
xdotool windowsize "$window" 1000 800
expect_window_size 1000x800
export FRAME_LEFT=180 FRAME_TOP=160
send click:50,50,1 key:F2
click_at 999 210 1  # in the letterbox right of the frame: x 640
click_at 3 210 3    # left of the frame: x 0
expect_screen letterboxed click:50,50,1 key:F2 click:640,50,1 click:0,50,2
corner=$(import -window "$window" -crop 1x1+5+5 txt:- | tail -1)
[[ $corner == *"#000000"* ]] || fail "the letterbox is not black: $corner"
send key:Esc
expect_exit 25
unset FRAME_LEFT FRAME_TOP

# Fullscreen on the 1600x1200 display shows the frame at factor 2, centred at (160, 120).
start_window_manager
launch -- --scale=integer
send key:F4 text:x
keys alt+Return
expect_window_size 1600x1200
FRAME_LEFT=160 FRAME_TOP=120 FACTOR=2 expect_screen fullscreen key:F4 text:x
keys alt+Return
expect_window_size 1280x960
send text:y
expect_screen windowed key:F4 text:xy
keys ctrl+c
expect_exit 130
