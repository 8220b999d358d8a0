#!/usr/bin/env bash
# `make run` takes a normal quit's status, the rows of the terminal the program was started from
# (25 without one), and the endings someone asked for (130 the break or close button, 129 SIGHUP,
# 143 SIGTERM) for success, and passes every other status on with a line saying so.
#   usage: test_run_status.sh SOURCE_DIR
set -euo pipefail
run=$1/scripts/run.sh
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# program's status | rows of its terminal (none: no terminal) | run.sh's status
cases=(
  "25|none|0"
  "0|none|0"
  "1|none|1"
  "130|none|0"
  "129|none|0"
  "143|none|0"
  "137|none|137"
  "40|40|0"
  "25|40|25"
)
for case in "${cases[@]}"; do
  IFS='|' read -r program_status rows expected <<<"$case"
  status=0
  if [ "$rows" = none ]; then
    "$run" sh -c "exit $program_status" </dev/null >/dev/null 2>&1 || status=$?
  else
    # `script` gives a terminal of its own, sized with stty; it passes the status on with -e.
    script -qec "stty rows $rows cols 80; '$run' sh -c 'exit $program_status'" /dev/null </dev/null >/dev/null 2>&1 ||
      status=$?
  fi
  [ "$status" = "$expected" ] || fail "status $program_status with $rows rows: run.sh gave $status, expected $expected"
done
