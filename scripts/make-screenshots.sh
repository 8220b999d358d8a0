#!/usr/bin/env bash
# Makes the README's pictures in docs/ from the real program under Xvfb: the start screen, the
# demo sound loaded with both marks set, a zoomed section, and the recording prompt. The window
# opens at factor 2 on the test display; each picture is brought back to the 640x480 screen.
#   usage: make-screenshots.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
source "$here/tests/e2e/lib.sh" "$build/sampler8" "$build"
docs=$here/docs

# Waits for the window to settle, then keeps it as docs/NAME.png at 640x480.
shoot() {
  sleep 0.8
  import -window "$window" -crop "$((640 * $(scale_factor)))x$((480 * $(scale_factor)))+0+0" +repage "$work/shot.png"
  im_convert "$work/shot.png" -sample 640x480 -strip "$docs/$1.png"
  echo "docs/$1.png"
}

start_x
cp "$here/samples/demo.snd" "$work/demo.snd"

launch
shoot start-screen
send key:Esc
expect_exit 25

launch -- demo.snd
send click:40,150,1 click:330,150,2
shoot loaded-marks
send key:F2 key:PgDn
shoot zoomed
send key:F3 text:hello.snd key:Enter text:132 key:Enter
shoot record-prompt
keys ctrl+c
expect_exit 130
