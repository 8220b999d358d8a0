#!/usr/bin/env bash
# Ctrl-C, Ctrl-Break, SIGINT from the terminal and closing the window are the console's break:
# the window closes and the program ends with status 130. A signal ignored when the program
# starts, as under nohup, stays ignored.
source "$(dirname "$0")/lib.sh"
start_x
for way in ctrl+c ctrl+Pause SIGINT close; do
  launch
  case $way in
    SIGINT) kill -INT "$program_pid" ;;
    close) "$build_dir/tests/e2e_x11_probe" close "$window" ;;
    *) keys "$way" ;;
  esac
  wait_exit
  [ "$exit_status" = 130 ] || fail "$way: exit status $exit_status, expected 130"
  if xdotool search --name '^sampler8$' >/dev/null 2>&1; then fail "$way: the window is still there"; fi
done

trap '' HUP
launch
trap - HUP
kill -HUP "$program_pid"
sleep 0.3
kill -TERM "$program_pid" 2>/dev/null || true
expect_exit 143
