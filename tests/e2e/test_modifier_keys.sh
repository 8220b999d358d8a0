#!/usr/bin/env bash
# F1-F4 and PgUp/PgDn held with Shift, Ctrl or Alt reach the program with codes of their own,
# which are no commands: nothing plays, records, loads, zooms or pages, and the start screen stays.
# Alt-Esc stores nothing and does not quit; Alt-Shift-Q is Alt-Q, not the "Q" that pages.
source "$(dirname "$0")/lib.sh"
start_x
launch
keys shift+F3 shift+F4 ctrl+F2 alt+F2 shift+F2 ctrl+F4 alt+F3 ctrl+Next ctrl+Next ctrl+Prior alt+Escape alt+shift+q
for _ in $(seq 20); do
  kill -0 "$program_pid" 2>/dev/null || fail "a key with a modifier ended the program"
  sleep 0.05
done
expect_screen unchanged
keys Escape 2>/dev/null || true
expect_exit 25
