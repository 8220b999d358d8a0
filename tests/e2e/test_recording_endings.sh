#!/usr/bin/env bash
# However a recording over an existing file ends, the file is either the old one byte for byte or
# the complete new take: every signal that would end the program, alone or in a storm,
# mid-recording saves the take and ends with 128 + the signal's number, and SIGPIPE leaves the
# recording going; the window destroyed from outside, or the X server gone, save it and end with 1
# and a message; the close button at the Enter prompt leaves the old file, and mid-recording saves
# the take and ends with 130; SIGKILL mid-recording leaves the old file and only a hidden
# temporary one beside it, holding the take so far, which the next start keeps as a recovered sound.
source "$(dirname "$0")/audio_lib.sh"

# 30 s of input, 16-bit mono at 48 kHz: 0.1 s of silence, which the calibration measures, then a
# constant level an eighth of full scale, which each sample reads as one level above 0x80 (0xA0).
python3 -c "import sys; sys.stdout.buffer.write(bytes(9600) + (8192).to_bytes(2, 'little', signed=True) * 1435200)" \
  >"$work/input.raw"
old_sound="an older sound, kept until a new one is complete"

# F3 over keep.snd at rate code 132, up to the Enter prompt.
to_enter_prompt() {
  printf %s "$old_sound" >"$work/keep.snd"
  launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
  to_record_prompt keep.snd 132
}

# Recording for 2 s.
mid_recording() {
  to_enter_prompt
  keys Return
  sleep 2
}

expect_old_file() {
  [ "$(cat "$work/keep.snd")" = "$old_sound" ] || fail "$1: keep.snd is no longer the old file"
}

# The header of rate code 132, whole paragraphs, more than 1.5 s of samples: the input's silence
# and its rise to the level (the low-pass settling), then the one level to the last sample
# recorded; what follows it in its paragraph is the silence the buffer was cleared to.
expect_complete_take() {
  python3 - "$work/keep.snd" "$1" <<'PY' || fail "$1: keep.snd is not the complete take"
import sys
data, case = open(sys.argv[1], "rb").read(), sys.argv[2]
def bad(why):
    sys.exit(f"{case}: {why}")
if data[:16] != bytes([0xFF, 0x55, 0xFF, 0xAA] * 2 + [8, 132, 0, 0, 0, 0, 0, 0]): bad(f"header {data[:16].hex()}")
if len(data) % 16: bad(f"{len(data)} bytes, not whole paragraphs")
samples = data[16:]
if len(samples) < 1.5 * 9545: bad(f"only {len(samples)} samples")
level = max(set(samples), key=samples.count)
if level == 0x80: bad("the take is silence")
first = next(i for i in range(len(samples)) if samples[i:i + 64] == bytes([level]) * 64)
last = len(samples) - 1 - samples[::-1].index(level)
if first > 2000: bad(f"capture delivered only from sample {first}")
if any(v != level for v in samples[first:last + 1]): bad(f"a sample inside the take is not {level:#x}")
if any(v != 0x80 for v in samples[last + 1:]) or len(samples) - 1 - last > 15: bad("the take's end is not silence")
print(f"{case}: {len(samples)} samples")
PY
}

expect_only() {
  local names
  names=$(cd "$work" && ls -A | grep -v -e '^input.raw$' -e '^out.raw$' -e '^stdout$' -e '^stderr$' -e '^display$' \
    -e '^xvfb.log$' -e '^state$' | tr '\n' ' ')
  [ "$names" = "$2" ] || fail "$1: the folder holds $names"
}

start_x
cd "$work"
break_signals="TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PROF PWR IO XCPU STKFLT RTMIN RTMAX"
for signal in $break_signals; do
  mid_recording
  kill -"$signal" "$program_pid"
  expect_exit $((128 + $(kill -l "$signal")))
  expect_complete_take "SIG$signal"
  expect_only "SIG$signal" "keep.snd "
done

# A storm: the take is saved, and the status is one of the signals'.
mid_recording
for _ in $(seq 20); do
  for signal in $break_signals; do kill -"$signal" "$program_pid" 2>/dev/null || true; done
done
wait_exit
statuses=" $(for signal in $break_signals; do echo $((128 + $(kill -l "$signal"))); done | tr '\n' ' ')"
[[ $statuses == *" $exit_status "* ]] || fail "signal storm: exit status $exit_status"
expect_complete_take "signal storm"
expect_only "signal storm" "keep.snd "

mid_recording
kill -PIPE "$program_pid"
sleep 0.5
keys space
sleep 1.5
quit_program
[ "$exit_status" = 25 ] || fail "SIGPIPE: exit status $exit_status, expected 25 of a quit"
expect_complete_take SIGPIPE
expect_only SIGPIPE "keep.snd "

to_enter_prompt
"$build_dir/tests/e2e_x11_probe" close "$window"
expect_exit 130
expect_old_file "close at the Enter prompt"
expect_only "close at the Enter prompt" "keep.snd "

mid_recording
"$build_dir/tests/e2e_x11_probe" close "$window"
expect_exit 130
expect_complete_take "close mid-recording"
expect_only "close mid-recording" "keep.snd "

mid_recording
kill -KILL "$program_pid"
expect_exit 137
expect_old_file SIGKILL
leftover=$(ls -A | grep '^\.sampler8-.*\.part$' || true)
[ "$(wc -w <<<"$leftover")" = 1 ] || fail "SIGKILL: the temporary files left are '$leftover'"
expect_only SIGKILL "$leftover keep.snd "

mid_recording
xdotool windowclose "$window"
expect_exit 1
expect_complete_take "window destroyed"
recovered=$(ls | grep '^keep (recovered .*)\.snd$' || true)
[ -s "$recovered" ] || fail "the start after SIGKILL kept no take: $(cat "$work/stderr")"
rm "$recovered"
expect_only "the start after SIGKILL" "keep.snd "
grep "the window failed" "$work/stderr" || fail "window destroyed: stderr says $(cat "$work/stderr")"

mid_recording
kill "$xvfb_pid"
expect_exit 1
expect_complete_take "X server gone"
grep "lost the connection to the display" "$work/stderr" || fail "X server gone: stderr says $(cat "$work/stderr")"
