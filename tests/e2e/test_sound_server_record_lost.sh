#!/usr/bin/env bash
# Recording through a private sound server that fails under the take. Stopped (SIGSTOP) across a
# take's start, the server leaves that take silent, and the next take, the server answering again,
# holds the tone fed to it. Killed during a take, it leaves silence (every byte 0x80) from then on,
# not the last level held, and the title says so; started again, it is taken up within the take.
source "$(dirname "$0")/audio_lib.sh"
start_sound_server

# 60 s of 1 kHz at a quarter of full scale (32 steps of the input byte), 16-bit mono at 48 kHz.
python3 - "$work/tone.raw" <<'PY'
import array, math, sys
array.array("h", (round(8192 * math.sin(2 * math.pi * 1000 * n / 48000)) for n in range(48000 * 60))).tofile(
    open(sys.argv[1], "wb"))
PY
feed_tone() {
  pacat --playback --format=s16le --rate=48000 --channels=1 "$work/tone.raw" &
  player_pid=$!
  sleep 1  # a sink resuming from suspension takes a while to play what it is given
}
# The take's largest step from the centre; its longest run of one byte: its length, the byte, where
# it ends, and the largest step before it.
loudest() { python3 -c "import sys; print(max(abs(v - 128) for v in open(sys.argv[1], 'rb').read()[16:]))" "$1"; }
longest_run() {
  python3 - "$1" <<'PY'
import itertools, sys
data = open(sys.argv[1], "rb").read()[16:]
best, at, end = (0, 0, 0), 0, 0
for value, run in itertools.groupby(data):
    length = len(list(run))
    at += length
    best = max(best, (length, value, at))
print(*best, max([abs(v - 128) for v in data[:best[2] - best[0]]] or [0]))
PY
}
rate=$(python3 -c "print(1193182 / 125)")

start_x
cd "$work"
launch SDL_AUDIODRIVER=pulseaudio
feed_tone
to_record_prompt stalled.snd 132
kill -STOP "$SOUND_SERVER_PID"
keys Return
sleep 1.5
kill -CONT "$SOUND_SERVER_PID"
sleep 0.5
keys space
sleep 1.5
[ -s "$work/stalled.snd" ] || fail "no take was written with the server stopped"
[ "$(loudest "$work/stalled.snd")" -le 1 ] || fail "the take with the server stopped is not silent"

record_at_rate_132 after.snd 2
level=$(loudest "$work/after.snd")
[ "$level" -ge 16 ] || fail "the take after the server answered again reaches only $level steps"
echo "stalled server: that take silent, the next one's tone $level steps"

# The take starts in silence (the recorder's calibration then centres it on 0x80), the tone comes,
# and the server is killed; it is started again a second later, with the tone fed again.
kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
to_record_prompt lost.snd 132
keys Return
sleep 0.5
feed_tone
sleep 1.5
kill -KILL "$SOUND_SERVER_PID"
wait "$player_pid" 2>/dev/null || true
expect_title_matching "sampler8 - lost\.snd - recording [0-9]+ s - the microphone went away"
sleep 1
eval "$("$sound_server" start "$work/server")"
feed_tone
expect_title_matching "sampler8 - lost\.snd - recording [0-9]+ s"
sleep 1
keys space
sleep 1.5
quit_program
kill "$player_pid" 2>/dev/null || true
grep -q "sound input lost" "$work/stderr" || fail "the loss is not told: $(cat "$work/stderr")"
read -r run value run_end level < <(longest_run "$work/lost.snd")
python3 -c "import sys; sys.exit(not ($run >= 1.0 * $rate and $value == 128))" ||
  fail "the take's longest run of one byte is $run samples of $value, not a second or more of 0x80"
[ "$level" -ge 16 ] || fail "before the loss the take reaches only $level steps"
tail -c +$((17 + run_end)) "$work/lost.snd" >"$work/after-loss.snd.tail"
level=$(python3 -c "import sys; print(max(abs(v - 128) for v in open(sys.argv[1], 'rb').read()))" "$work/after-loss.snd.tail")
[ "$level" -ge 16 ] || fail "after the server came back the take reaches only $level steps"
echo "lost server: $run samples of 0x80 from the loss, then the tone again at $level steps"
