#!/usr/bin/env bash
# With no sound card (ALSA pointed at a card that is not there) the program says so in one line
# for the output at start and one for the input at the first recording, and the sound library's
# own messages stay off standard error; the program runs on and records silence.
source "$(dirname "$0")/audio_lib.sh"
start_x
cd "$work"
launch SDL_AUDIODRIVER=alsa ALSA_CARD=sampler8-no-such-card
record_at_rate_132 rec.snd 1
record_at_rate_132 again.snd 1
quit_program
[ "$exit_status" = 25 ] || fail "exit status $exit_status"
[ -s "$work/again.snd" ] || fail "no recording was written"
grep -v '^sampler8: no sound output: \|^sampler8: no sound input: ' "$work/stderr" &&
  fail "more than the two lines on stderr"
[ "$(grep -c 'no sound output' "$work/stderr")" = 1 ] || fail "output: $(cat "$work/stderr")"
[ "$(grep -c 'no sound input' "$work/stderr")" = 1 ] || fail "input: $(cat "$work/stderr")"
echo "stderr: $(cat "$work/stderr")"
