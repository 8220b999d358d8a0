#!/usr/bin/env bash
# The desktop program at rest, under Xvfb with SDL's dummy sound: the time from its start to the
# first frame in its window (median of five starts), and the CPU it uses over ten seconds of
# waiting for a command, from /proc (every thread's run time), as a share of one core: the
# program's own, with no sound server behind it (sound_server_cost.py counts one).
set -euo pipefail
build=${1:-build}
sampler8=$build/sampler8
probe=$build/tests/e2e_x11_probe
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=dummy

# Nanoseconds that every thread of the process, or its main thread alone, has run.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{sum += $1} END {print sum}'; }
main_thread_ns() { awk '{print $1}' /proc/"$1"/task/"$1"/schedstat; }

stop() {
  kill -INT "$program_pid"
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  program_pid=""
}

first_frames=()
for run in 1 2 3 4 5; do
  read -r program_pid first_frame_ms < <("$probe" first-frame "$sampler8")
  first_frames+=("$first_frame_ms")
  if [ "$run" = 5 ]; then
    sleep 2  # past the start-up
    before_ns=$(cpu_ns "$program_pid")
    before_main_ns=$(main_thread_ns "$program_pid")
    before_wall_ns=$(date +%s%N)
    sleep 10
    after_ns=$(cpu_ns "$program_pid")
    after_main_ns=$(main_thread_ns "$program_pid")
    after_wall_ns=$(date +%s%N)
  fi
  stop
done

median=$(printf '%s\n' "${first_frames[@]}" | sort -n | sed -n 3p)
echo "first frame after start: ${median} ms median of 5 starts (all: ${first_frames[*]} ms; target under 150 ms)"
awk -v cpu="$((after_ns - before_ns))" -v main="$((after_main_ns - before_main_ns))" \
  -v wall="$((after_wall_ns - before_wall_ns))" 'BEGIN {
  printf "CPU while waiting for a command, on the dummy sound driver: %.2f %% of one core (%.1f ms in %.1f s)\n",
    100 * cpu / wall, cpu / 1e6, wall / 1e9
  printf "  of which the main thread (machine, pacing, window): %.2f %%, sound threads: %.2f %%\n",
    100 * main / wall, 100 * (cpu - main) / wall }'
