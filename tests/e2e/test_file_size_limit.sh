#!/usr/bin/env bash
# Under a file-size limit a recording that cannot be saved is a full disk, not the program's end:
# SIGXFSZ is ignored, so the write past the limit fails, the old file stays as it was, what the
# limit let be written is kept beside it as a recovered take, and the command loop goes on to a
# normal quit (the console's 25 rows).
source "$(dirname "$0")/audio_lib.sh"
head -c 960000 /dev/zero >"$work/input.raw"
printf 'an older sound' >"$work/keep.snd"
start_x
cd "$work"
ulimit -f 100  # 100 KiB; the full take at rate code 255 is 256,000 bytes
launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
to_record_prompt keep.snd 255
keys Return
sleep 2  # the span fills in under half a second, then the write fails
kill -0 "$program_pid" 2>/dev/null || fail "the program ended at the write: $(wait "$program_pid"; echo status $?)"
quit_program
[ "$exit_status" = 25 ] || fail "exit status $exit_status, expected 25"
[ "$(cat keep.snd)" = "an older sound" ] || fail "keep.snd is no longer the old file"
[ -z "$(ls -A | grep '\.part$')" ] || fail "a temporary file was left: $(ls -A)"
kept=$(ls | grep '^keep (recovered .*)\.snd$' || true)
[ -n "$kept" ] || fail "the take cut short was not kept: $(ls -A)"
[ "$(stat -c %s "$kept")" = 102400 ] || fail "$kept holds $(stat -c %s "$kept") bytes, not the 100 KiB of the limit"
[ "$(head -c 10 "$kept" | od -An -tu1 | tr -s ' ')" = " 255 85 255 170 255 85 255 170 8 255" ] ||
  fail "$kept has no header of rate code 255"
grep -q "a recording to keep.snd was cut short at [0-9.]* s: it is kept as $work/$kept" "$work/stderr" ||
  fail "stderr says $(cat "$work/stderr")"
