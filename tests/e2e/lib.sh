# Shared by the end-to-end tests: an Xvfb of their own, the real program in it, keys and clicks
# through xdotool, and the window's pixels compared with the scripted host's picture.
# Each test sources this with the program's path and the build directory as $1 and $2.
set -euo pipefail

sampler8=$1
build_dir=$2
render_script=$build_dir/tests/e2e_render_script
screen_size=1600x1200
work=$(mktemp -d "$build_dir/e2e-work.XXXXXX")  # not in /tmp, which others may sweep
export XDG_STATE_HOME=$work/state  # the register of takes in progress, not the user's
artifacts=$build_dir/e2e-artifacts/$(basename "$0" .sh)
mkdir -p "$artifacts"
xvfb_pid=""
wm_pid=""
program_pid=""
window=""
exit_status=""

# ImageMagick's own convert, not a stand-in earlier on the PATH.
im_convert() { if [ -x /usr/bin/convert ]; then /usr/bin/convert "$@"; else convert "$@"; fi; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server on a display number it picks itself. It is not reset when its last client leaves, so
# that a client starting in that moment, as in a test's next run, is not turned away.
start_x() {
  Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(cat "$work/display")
}

# A small window manager, for what only a window manager does (fullscreen). Its default font
# comes from a package a minimal system leaves out; "fixed" is built into every X server.
start_window_manager() {
  evilwm -fn fixed >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "the window manager did not start: $(cat "$work/wm.log")"
}

# Starts the program in the work directory and waits until its window is mapped and focused:
# launch [VARIABLE=VALUE...] [-- ARGUMENTS...], the settings for its environment, the arguments
# for its command line. The marks' layer is off, so that the window shows the emulated screen
# alone, as the scripted host draws it; --show-marks among the arguments turns it on.
launch() {
  local settings=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  (cd "$work" && exec env SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software "${settings[@]}" "$sampler8" --no-show-marks "$@" \
    >"$work/stdout" 2>"$work/stderr") &
  program_pid=$!
  wait_window
}

# Found by its class: the title changes with the file, and xdotool matches no title beyond ASCII.
wait_window() {
  window=$(timeout 20 xdotool search --sync --onlyvisible --classname '^sampler8$' | head -1) ||
    fail "no window appeared: $(cat "$work/stderr")"
  xdotool windowfocus --sync "$window"
}

# Waits for the program, which must end within a few seconds (more on a machine busy with other
# builds), and sets exit_status. Should it not end, the window it shows is kept.
wait_exit() {
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    [ -n "$window" ] && import -window "$window" "$artifacts/still-running.png" 2>/dev/null
    fail "the program is still running (its window: $artifacts/still-running.png; stderr: $(cat "$work/stderr"))"
  fi
  exit_status=0
  wait "$program_pid" || exit_status=$?
  program_pid=""
}

expect_exit() {
  wait_exit
  [ "$exit_status" = "$1" ] || fail "exit status $exit_status, expected $1; stderr: $(cat "$work/stderr")"
}

# The window's title, and a wait of up to 5 s for it to be $1.
title() { xdotool getwindowname "$window"; }
expect_title() {
  for _ in $(seq 100); do
    [ "$(title)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "the title is \"$(title)\", expected \"$1\""
}

# The same for a title that matches the extended regular expression $1 whole.
expect_title_matching() {
  for _ in $(seq 100); do
    [[ $(title) =~ ^$1$ ]] && return 0
    sleep 0.05
  done
  fail "the title is \"$(title)\", expected one matching \"$1\""
}

window_size() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# Waits until the window has the given size.
expect_window_size() {
  for _ in $(seq 50); do
    [ "$(window_size)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the window is $(window_size), expected $1"
}

# Whole factor by which the window shows the frame.
scale_factor() { xwininfo -id "$window" | awk '/Width:/ {print int($2 / 640)}'; }

# Sends keys (xdotool key names) to the window.
keys() { xdotool key --delay 30 "$@"; }

# Clicks button (1 left, 3 right) at a window position.
click_at() { xdotool mousemove --window "$window" "$1" "$2" click "$3"; }

# The window position of screen pixel (x, y): x at the pixel's first window column, y at its
# middle row; x 640 is the frame's last window column, where the driver reports 640.
window_x() {
  local factor
  factor=$(scale_factor)
  if [ "$1" = 640 ]; then
    echo $((${FRAME_LEFT:-0} + 640 * factor - 1))
  else
    echo $((${FRAME_LEFT:-0} + $1 * factor))
  fi
}
window_y() { echo $((${FRAME_TOP:-0} + $1 * $(scale_factor) + $(scale_factor) / 2)); }

# Sends render_script inputs to the window, so both hosts get the same: keys by name, control
# letters, typed text (beyond ASCII too) and clicks at screen pixels.
send() {
  local input name x y buttons
  for input in "$@"; do
    case $input in
      key:*)
        name=${input#key:}
        case $name in
          Esc) name=Escape ;; Enter) name=Return ;; Backspace) name=BackSpace ;;
          PgUp) name=Prior ;; PgDn) name=Next ;; Ins) name=Insert ;; Del) name=Delete ;;
        esac
        keys "$name" ;;
      ctrl:*)
        name=${input#ctrl:}
        [ "$name" = "[" ] && name=bracketleft
        keys "ctrl+$name" ;;
      text:*)
        # xdotool types a character beyond the keymap by binding a spare key for a moment; the
        # program reads the key at its next look at the window, so such text goes slowly.
        if LC_ALL=C grep -q '[^ -~]' <<<"${input#text:}"; then
          xdotool type --delay 200 "${input#text:}"
        else
          xdotool type --delay 30 "${input#text:}"
        fi ;;
      click:*)
        IFS=, read -r x y buttons <<<"${input#click:}"
        click_at "$(window_x "$x")" "$(window_y "$y")" "$([ "$buttons" = 2 ] && echo 3 || echo 1)" ;;
      *) fail "unknown input $input" ;;
    esac
    sleep 0.1
  done
}

# Passes once the window shows exactly what the scripted host renders for the same inputs
# (render_script arguments): the frame at FRAME_LEFT,FRAME_TOP scaled by FACTOR (defaults: the
# window's own factor, frame at the corner). Keeps the last screenshot and the difference.
expect_screen() {
  local name=$1 factor=${FACTOR:-$(scale_factor)} left=${FRAME_LEFT:-0} top=${FRAME_TOP:-0}
  shift
  (cd "$work" && "$render_script" "$work/$name-expected-1x.png" "$@" >/dev/null 2>&1) || true
  [ -s "$work/$name-expected-1x.png" ] || fail "render_script gave no picture for $name"
  im_convert "$work/$name-expected-1x.png" -sample "$((factor * 100))%" "$work/$name-expected.png"
  local size=$((640 * factor))x$((480 * factor))+$left+$top difference=""
  for _ in $(seq 40); do
    import -window "$window" -crop "$size" +repage "$work/$name-shot.png" 2>/dev/null || true
    difference=$(compare -metric AE "$work/$name-shot.png" "$work/$name-expected.png" \
      "$work/$name-difference.png" 2>&1 >/dev/null || true)
    [ "$difference" = 0 ] && return 0
    sleep 0.1
  done
  cp "$work/$name-shot.png" "$work/$name-expected.png" "$work/$name-difference.png" "$artifacts/" 2>/dev/null || true
  fail "$name: the window differs from the scripted picture in $difference pixels (see $artifacts)"
}
