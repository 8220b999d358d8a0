#!/usr/bin/env bash
# F1-F4 and PgUp/PgDn held with Shift, Ctrl or Alt reach the program with codes of their own,
# which are no commands: nothing plays, records, loads, zooms or pages, and the start screen stays.
source "$(dirname "$0")/lib.sh"
start_x
launch
keys shift+F3 shift+F4 ctrl+F2 alt+F2 shift+F2 ctrl+F4 alt+F3 ctrl+Next ctrl+Next ctrl+Prior
sleep 0.3
expect_screen unchanged
keys Escape 2>/dev/null || true
expect_exit 25
