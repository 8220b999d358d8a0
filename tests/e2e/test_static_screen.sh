#!/usr/bin/env bash
# A screen drawn again as it was is not presented again, and a change presents only its rows: a
# patch another client paints over the trace stays through PgDn and PgUp over silence (each
# redraws the whole trace) and through the load prompt's line, which paints over a patch of its own.
source "$(dirname "$0")/lib.sh"
probe=$build_dir/tests/e2e_x11_probe
start_x
launch
expect_screen start
trace_x=$(window_x 50) trace_y=$(window_y 100) prompt_x=$(window_x 20) prompt_y=$(window_y 405)
"$probe" mark "$window" "$trace_x" "$trace_y" || fail "the probe could not paint over the trace"
"$probe" mark "$window" "$prompt_x" "$prompt_y" || fail "the probe could not paint over the message line"
keys Next Prior F4
# The prompt comes after both redraws: once it shows, whatever they presented is in the window.
for _ in $(seq 200); do
  [ "$("$probe" marked "$window" "$prompt_x" "$prompt_y")" = presented ] && break
  sleep 0.05
done
[ "$("$probe" marked "$window" "$prompt_x" "$prompt_y")" = presented ] || fail "the load prompt was not presented"
[ "$("$probe" marked "$window" "$trace_x" "$trace_y")" = marked ] ||
  fail "the trace, redrawn as it was, was presented again"
keys Return Escape
expect_exit 25
