#!/usr/bin/env bash
# The command line of the desktop program: --help and --version answer without a display, a
# wrong argument ends with status 2, a name the load prompt would not hold as typed is refused
# before a window opens, a file named on it loads exactly as if typed at F4 (the window shows
# what the scripted host shows for those keys), --fullscreen opens fullscreen,
# and the title tells the file and whether it plays or records.
source "$(dirname "$0")/lib.sh"

# arguments | exit status | what standard output or standard error must hold
cases=(
  "--help|0|Usage: sampler8 [OPTION]... [FILE]"
  "-h|0|--fullscreen"
  "--help|0|the left button sets the left mark and the right button the right"
  "--help|0|A block is 64,000 samples, shown whole (every 100th) or zoomed (F2) a section of"
  "--help|0|At Rate: type 1 to 255, higher is faster; Enter alone is 132, about 9.5 kHz."
  "--help|0|--scale=integer"
  "--version|0|sampler8 0."
  "--loud|2|sampler8: unknown option '--loud'"
  "a.snd b.snd|2|sampler8: one file at a time: 'a.snd' and 'b.snd'"
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments expected_status expected_text <<<"$case"
  read -r -a argument_list <<<"$arguments"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$sampler8" "${argument_list[@]}" >"$work/out" 2>&1 </dev/null || status=$?
  [ "$status" = "$expected_status" ] || fail "$arguments: exit status $status, expected $expected_status"
  grep -qF -- "$expected_text" "$work/out" || fail "$arguments: no \"$expected_text\" in: $(cat "$work/out")"
done

# Help or a version lost on a full device is a failure, told on standard error.
for arguments in --help --version; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$sampler8" $arguments >/dev/full 2>"$work/err" </dev/null || status=$?
  [ "$status" = 1 ] || fail "$arguments to /dev/full: exit status $status, expected 1"
  grep -qF "sampler8: standard output: cannot write: No space left on device" "$work/err" ||
    fail "$arguments to /dev/full: stderr '$(cat "$work/err")'"
done

start_x
mkdir "$work/samples"
cp "$(dirname "$0")/../../samples/demo.snd" "$work/samples/demo.snd"
cp "$work/samples/demo.snd" "$work/demo.snd"
cp "$work/demo.snd" "$work/a sound whose name is longer than the keyboard buffer.snd"

# A name whose characters would act as keys (here: load "x", then record over victim.snd) is
# refused on one line, with a display there to open a window on, and nothing is recorded.
cp "$work/demo.snd" "$work/victim.snd"
(cd "$work" && exec env SDL_AUDIODRIVER=dummy "$sampler8" $'x\r=victim.snd\r255\r\r' >"$work/stdout" 2>"$work/stderr") &
program_pid=$!
expect_exit 2
[ "$(wc -l <"$work/stderr")" = 2 ] && grep -qF "it holds a control character" "$work/stderr" ||
  fail "the hostile name gave: $(cat "$work/stderr")"
cmp -s "$work/demo.snd" "$work/victim.snd" || fail "victim.snd was changed"

# A file on the command line shows what typing its name at F4 shows, message box included.
names=(samples/demo.snd demo.snd "a sound whose name is longer than the keyboard buffer.snd" missing.snd)
for i in "${!names[@]}"; do
  launch -- "${names[$i]}"
  expect_screen "argument-$i" key:F4 "text:${names[$i]}" key:Enter
  send key:Esc
  expect_exit 25
done
# What was compared is the demo's trace: its waveform area (y 20..275) is not the flat line of
# silence that a file not found leaves.
for i in 0 3; do im_convert "$work/argument-$i-expected-1x.png" -crop 640x256+0+20 +repage "$work/trace-$i.png"; done
difference=$(compare -metric AE "$work/trace-0.png" "$work/trace-3.png" null: 2>&1 || true)
[ "$difference" -gt 1000 ] || fail "samples/demo.snd shows no trace: $difference pixels from silence"

# An audio file is converted first, and only its cache file's name goes to the prompt: a WAV
# whose path is longer than the prompt holds, or holds a newline, loads as it would dropped.
export XDG_CACHE_HOME=$work/cache
deep=$work
while [ ${#deep} -lt 253 ]; do deep=$deep/$(head -c $((253 - ${#deep} > 60 ? 60 : 252 - ${#deep})) /dev/zero | tr '\0' d); done
mkdir -p "$deep"
sox -D -n -r 22050 -b 16 "$deep/tone1k.wav" synth 0.5 sine 1000
cp "$deep/tone1k.wav" "$work/"$'new\nline.wav'
for case in "$deep/tone1k.wav|tone1k.wav" $'new\nline.wav|new\\nline.wav'; do
  launch -- "${case%|*}"
  expect_title "sampler8 - ${case#*|}, converted"
  send key:Esc
  expect_exit 25
done

# The title names the file loaded, and says "playing" or "recording" while the driver runs.
launch -- demo.snd
expect_title "sampler8 - demo.snd"
send key:F1
expect_title "sampler8 - demo.snd - playing"
send key:Home
expect_title "sampler8 - demo.snd"
send key:F3 text:take.snd key:Enter text:132 key:Enter key:Enter
# A take under way counts its seconds, once a second.
expect_title "sampler8 - take.snd - recording 1 s"
expect_title "sampler8 - take.snd - recording 2 s"
send key:Home
expect_title "sampler8 - take.snd"
[ -s "$work/take.snd" ] || fail "the recording was not written"
send key:Esc
expect_exit 25
cp "$work/demo.snd" "$work/tön.snd"  # a name beyond ASCII, shown in the user's character set
launch LC_ALL=C.UTF-8 -- tön.snd
expect_title "sampler8 - tön.snd"
send key:Esc
expect_exit 25
# A name that is not UTF-8 is shown with escapes, as ls -b shows it, in the UTF-8 title that the
# window manager reads (_NET_WM_NAME).
cp "$work/demo.snd" "$work/"$'bad\xffname.snd'
launch LC_ALL=C.UTF-8 -- $'bad\xffname.snd'
expect_title 'sampler8 - bad\377name.snd'
net_wm_name=$(xprop -id "$window" -notype _NET_WM_NAME)
[ "$net_wm_name" = '_NET_WM_NAME = "sampler8 - bad\\377name.snd"' ] || fail "the window manager reads $net_wm_name"
send key:Esc
expect_exit 25

# Fullscreen from the start fills the display.
start_window_manager
launch -- --fullscreen
expect_window_size 1600x1200
send key:Esc
expect_exit 25
