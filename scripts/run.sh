#!/usr/bin/env bash
# Runs sampler8 for `make run`. A normal quit ends with the text rows of the terminal it was
# started from (25 without one), as the program always has, and --help or --version with 0; the
# window's close button and the break end it with 130, SIGHUP and SIGTERM with 129 and 143, all
# endings someone asked for. Only another status is a failure.
#   usage: run.sh PROGRAM [ARGUMENTS...]
asked_endings=" 129 130 143 "
status=0
"$@" || status=$?
rows=25
for fd in 0 1 2; do
  if [ -t "$fd" ]; then
    size=$(stty size <&"$fd" 2>/dev/null) && [ "${size%% *}" -gt 0 ] && { rows=${size%% *}; break; }
  fi
done
[ "$status" = 0 ] || [ "$status" = "$rows" ] || [[ $asked_endings == *" $status "* ]] && exit 0
echo "sampler8 ended with status $status" >&2
exit "$status"
