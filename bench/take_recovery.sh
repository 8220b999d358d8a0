#!/usr/bin/env bash
# A take's survival of SIGKILL, 100 times at random moments of takes of random lengths: how many
# kills, the smallest fraction of a take (over 0.5 s) that the next start kept, and the largest
# loss in seconds. Runs the end-to-end test of it with more kills; it stops at the first take
# that loses more than 0.5 s, and says which.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
KILLS=100 bash "$here/../tests/e2e/test_take_kills.sh" "$build/sampler8" "$build" 2>"$log" | grep '^kills:' ||
  { grep FAIL "$log" >&2; exit 1; }
