#!/usr/bin/env bash
# Makes docs/start-screen.png for the README: the real program's window, 640x480 at factor 1,
# under Xvfb. Usage: tests/e2e/make_start_screen.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=dummy
"$build/sampler8" &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^sampler8$' | head -1)
sleep 0.5
mkdir -p "$here/../../docs"
import -window "$window" "$here/../../docs/start-screen.png"
kill -INT "$program_pid"
wait "$program_pid" || true
