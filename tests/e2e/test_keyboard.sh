#!/usr/bin/env bash
# Keys typed in the window reach the program as the keyboard interrupt would store them: the
# window then shows what the scripted host shows for the same keys, and the way out is the one
# the keys ask for.
source "$(dirname "$0")/lib.sh"
start_x
printf '\x80\xff\x00\x80\x40\xc0' >"$work/tön.raw"  # a file name beyond ASCII, as a user types it
cp "$(dirname "$0")/../../samples/demo.snd" "$work/"        # a sound whose trace fills the screen

# case name | keys, as render_script inputs | how it ends | exit status
cases=(
  "paging|key:F2 key:PgDn key:PgDn key:PgUp key:Home key:Down key:F10|key:Esc|25"
  "control-letters|ctrl:b ctrl:f|ctrl:e|25"
  "control-digit|ctrl:2 text:take|ctrl:c|130"
  "control-bracket|key:F2|ctrl:[|25"
  "shifted-text|key:F4 text:A~b_C key:Backspace text:d key:Enter|key:Esc|25"
  "text-beyond-ascii|key:F4 text:tön.raw key:Enter|key:Esc|25"
  "loaded-sound|key:F4 text:demo.snd key:Enter|key:Esc|25"
  "prompt-interrupted|key:F3 text:take|ctrl:c|130"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name inputs ending status <<<"$case"
  read -r -a input_list <<<"$inputs"
  launch
  send "${input_list[@]}"
  expect_screen "$name" "${input_list[@]}"
  send "$ending"
  expect_exit "$status"
done

