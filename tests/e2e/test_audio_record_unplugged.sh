#!/usr/bin/env bash
# Records with no capture device behind SDL's file driver: the input port reads 0xFF throughout,
# which the recorder's calibration centres, so every sample in the file is 0x80; the missing
# device is told once on stderr, not at every read, and in the title while the take runs.
source "$(dirname "$0")/audio_lib.sh"

start_program "$work/no-such-input.raw"
to_record_prompt rec.snd 132
keys Return
# The title says why the take is silent while it runs.
for _ in $(seq 100); do
  [[ $(xdotool getwindowname "$window") =~ ^"sampler8 - rec.snd - recording "[0-9]+" s - no microphone"$ ]] && break
  sleep 0.02
done
title=$(xdotool getwindowname "$window")
keys space
sleep 1.5
[[ $title =~ ^"sampler8 - rec.snd - recording "[0-9]+" s - no microphone"$ ]] || fail "the title during the take: $title"
quit_program

[ -s "$work/rec.snd" ] || fail "no recording was written"
others=$(tail -c +17 "$work/rec.snd" | od -An -v -tx1 | tr -s ' ' '\n' | grep -cv '^80$\|^$' || true)
[ "$others" -eq 0 ] || fail "$others samples of the recording are not 0x80"
told=$(grep -c "no sound input" "$work/stderr" || true)
[ "$told" -eq 1 ] || fail "the missing input was told $told times"
echo "recording: $(($(stat -c %s "$work/rec.snd") - 16)) samples, all 0x80"
