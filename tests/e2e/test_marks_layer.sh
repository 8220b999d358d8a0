#!/usr/bin/env bash
# With --show-marks the window draws the marks over the waveform, never into the emulated screen: a
# line at each mark's column and the span that plays tinted, following the marks as the program
# moves them and shown only where the visible window holds them. Everywhere else the window is
# the scripted host's picture pixel for pixel.
source "$(dirname "$0")/lib.sh"
start_x
launch -- --show-marks
[ "$(scale_factor)" = 2 ] || fail "the window is not at 2x: $(window_size)"

# The screenshot and the scripted picture for the inputs so far, at 2x.
shoot() {
  local name=$1
  shift
  (cd "$work" && "$render_script" "$work/$name-1x.png" "$@" >/dev/null 2>&1) || true
  im_convert "$work/$name-1x.png" -sample 200% "$work/$name-expected.png"
  sleep 0.3
  import -window "$window" -crop 1280x960+0+0 +repage "$work/$name.png"
  cp "$work/$name.png" "$artifacts/"
}
# How many pixels of window region GEOMETRY differ from the scripted picture.
differing() {
  im_convert "$work/$1.png" -crop "$2" +repage "$work/region.png"
  im_convert "$work/$1-expected.png" -crop "$2" +repage "$work/region-expected.png"
  compare -metric AE "$work/region.png" "$work/region-expected.png" null: 2>&1 || true
}
pixel() { im_convert "$work/$1.png" -crop "1x1+$2+$3" txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'; }

# Left mark at column 160, right mark at 373 of block 0: lines at window columns 320 and 746, the
# columns between them tinted, the status line, the frame and the menu as the program drew them.
inputs=(click:160,100,1 click:373,100,2)
send "${inputs[@]}"
shoot marks "${inputs[@]}"
[ "$(differing marks 1280x40+0+0)" = 0 ] || fail "the status line is changed"
[ "$(differing marks 1280x360+0+600)" = 0 ] || fail "the menu or the message box is changed"
[ "$(differing marks 318x560+0+40)" = 0 ] || fail "the waveform left of the left mark is changed"
[ "$(differing marks 532x560+748+40)" = 0 ] || fail "the waveform right of the right mark is changed"
[ "$(differing marks 422x560+322+40)" = 236320 ] || fail "the span between the marks is not tinted throughout"
[ "$(pixel marks 320 200)" = "#0050E0" ] || fail "no left mark at window column 320: $(pixel marks 320 200)"
[ "$(pixel marks 746 200)" = "#E03000" ] || fail "no right mark at window column 746: $(pixel marks 746 200)"

# Block 1 holds neither mark nor any of the span: the window is the emulated screen alone.
inputs+=(key:PgDn)
send key:PgDn
shoot block1 "${inputs[@]}"
[ "$(differing block1 1280x960+0+0)" = 0 ] || fail "in block 1 the window shows more than the emulated screen"

# Zoomed at the left mark: its section starts at it, the right mark lies past it, and all of the
# window plays.
inputs+=(key:PgUp key:F2)
send key:PgUp key:F2
shoot zoomed "${inputs[@]}"
[ "$(pixel zoomed 0 200)" = "#0050E0" ] || fail "no left mark at window column 0: $(pixel zoomed 0 200)"
[ "$(differing zoomed 1276x560+2+40)" = 714560 ] || fail "the zoomed window is not tinted throughout"
[ "$(differing zoomed 1280x40+0+0)" = 0 ] || fail "the zoomed status line is changed"
send key:Esc
expect_exit 25
