#!/usr/bin/env bash
# The window shows the screen before the sound opens: a sound server that does not answer
# (stopped by a signal: it keeps its socket but replies to nothing) is waited for only once the
# first frame is shown, and the program then goes on without sound as before.
source "$(dirname "$0")/audio_lib.sh"
probe=$build_dir/tests/e2e_x11_probe
if ! [ -x "$sound_server" ] || ! command -v pulseaudio >/dev/null; then
  echo "skipped: no $sound_server, or no pulseaudio"
  exit 0
fi
eval "$("$sound_server" start "$work/server")"
server_pid=$SOUND_SERVER_PID
end_server() {
  kill -CONT "$server_pid" 2>/dev/null || true
  kill -KILL "$server_pid" 2>/dev/null || true
}
trap 'end_server; cleanup' EXIT

start_x
cd "$work"
kill -STOP "$server_pid"
# The probe starts the program (its standard error with the probe's) and returns at its first frame.
read -r program_pid _ < <(env SDL_AUDIODRIVER= SDL_RENDER_DRIVER=software "$probe" first-frame "$sampler8" \
  2>"$work/stderr") || fail "no first frame: $(cat "$work/stderr")"
[ "$(grep -c 'no sound output' "$work/stderr")" = 0 ] ||
  fail "the sound was given up before the window showed: $(cat "$work/stderr")"

# Then the server's silence is found, said in one line, and the program runs on.
for _ in $(seq 100); do
  grep -q 'no sound output' "$work/stderr" && break
  sleep 0.05
done
[ "$(grep -vc '^sampler8: no sound output: the sound server does not answer$' "$work/stderr")" = 0 ] &&
  [ "$(grep -c 'no sound output' "$work/stderr")" = 1 ] || fail "stderr: $(cat "$work/stderr")"
kill -0 "$program_pid" || fail "the program ended: $(cat "$work/stderr")"
kill -INT "$program_pid"
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end at SIGINT"
program_pid=""
echo "ok"
