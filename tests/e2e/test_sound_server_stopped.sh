#!/usr/bin/env bash
# A sound server that stops answering (stopped by a signal: it keeps its socket but replies to
# nothing) holds the program neither at its start, nor at a play, nor at its end.
source "$(dirname "$0")/audio_lib.sh"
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

# 64,000 samples of a 1 kHz tone at rate code 132: a play of 6.7 s.
write_tone "$work/tone.snd" 1000 64000

start_x
cd "$work"

# Started against a stopped server, with no driver named: the program goes on without sound,
# saying so in one line (SDL's own driver for the server would wait for it with no limit).
kill -STOP "$server_pid"
launch SDL_AUDIODRIVER=
quit_program
[ "$exit_status" = 25 ] || fail "started against a stopped server: exit status $exit_status"
[ "$(grep -vc '^sampler8: no sound output: ' "$work/stderr")" = 0 ] &&
  [ "$(grep -c 'no sound output' "$work/stderr")" = 1 ] || fail "stderr: $(cat "$work/stderr")"

# Connected before the stop; tone.snd loaded, the server stopped, F1 a moment later.
play_with_server_stopped() {
  kill -CONT "$server_pid"
  launch SDL_AUDIODRIVER=pulseaudio
  keys F4
  sleep 0.3
  typed tone.snd
  keys Return
  sleep 0.5
  kill -STOP "$server_pid"
  keys F1
  sleep 1.5
}

# That play is silent and the program answers Esc.
play_with_server_stopped
quit_program
[ "$exit_status" = 25 ] || fail "Esc after F1 with the server stopped: exit status $exit_status"

# A key ends it, and the next play, the server answering again, is heard; the end holds no
# longer for a server stopped during a play.
play_with_server_stopped
keys space
sleep 0.5
kill -CONT "$server_pid"
keys F1
for _ in $(seq 50); do
  [ "$("$sound_server" state "$work/server")" = RUNNING ] && break
  sleep 0.1
done
[ "$("$sound_server" state "$work/server")" = RUNNING ] || fail "the play after the server answered again is not heard"
kill -STOP "$server_pid"
quit_program
[ "$exit_status" = 25 ] || fail "Esc during a play with the server stopped: exit status $exit_status"
