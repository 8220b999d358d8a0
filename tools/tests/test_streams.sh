#!/usr/bin/env bash
# Inputs of any size or kind are read in bounded blocks and only as far as needed: standard input
# and output as "-", pipes from and to sox, FIFOs, endless devices, a sparse 20 GB file; and the
# command-line conventions of sox's companions (--version, --, several files for info).
# Usage: test_streams.sh PATH_TO_SAMPLER8_CONVERT
# No -e: every fault is reported, not only the first.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
# Every run is bounded in time and memory: a converter that reads an endless input to its end, or
# holds an input whole, fails here. The whole process fits in 12 MB; a sanitized build reserves
# terabytes of shadow memory up front, so there only the time is bounded.
memory_kb=32768
grep -qa __asan_init "$convert" && memory_kb=unlimited
run() { (
  ulimit -v "$memory_kb"
  exec timeout 60 "$convert" "$@"
); }

sox -D -n -r 44100 -c 2 -b 16 tone.wav synth 2 sine 1000 gain -6
run to-sound tone.wav tone.snd --rate-code 132 >stdout.txt 2>stderr.txt
[ ! -s stdout.txt ] || fail "to-sound wrote to standard output: $(cat stdout.txt)"
grep -q "^tone.snd: rate code 132" stderr.txt || fail "no summary on standard error: $(cat stderr.txt)"

# Standard input: what sox pipes in converts as the file does.
sox tone.wav -t wav - | run to-sound - piped.snd --rate-code 132 2>/dev/null
cmp -s piped.snd tone.snd || fail "to-sound from a pipe differs from the file's conversion"
run to-sound tone.wav - --rate-code 132 2>/dev/null >stdout.snd
cmp -s stdout.snd tone.snd || fail "to-sound to standard output differs from the file's conversion"
# Standard input already read part-way: what is left is the input.
{
  dd bs=16 count=1 of=/dev/null 2>/dev/null
  run info - --rate-code 132
} <tone.snd >rest.txt 2>&1
grep -q "samples:   $(($(stat -c %s tone.snd) - 16))$" rest.txt || fail "info of standard input after 16 bytes: $(cat rest.txt)"
cat tone.snd tone.wav >both.bin
{
  dd bs="$(stat -c %s tone.snd)" count=1 of=/dev/null 2>/dev/null
  run to-sound - after.snd --rate-code 132 2>err.txt
} <both.bin || fail "to-sound of standard input after a sound file: $(cat err.txt)"
cmp -s after.snd tone.snd || fail "to-sound of standard input after a sound file: wrong contents"

# Standard output: a WAV with its true sizes when the length is known, read by sox as the file.
run to-audio tone.snd - 2>/dev/null >exported.wav
run to-audio tone.snd file.wav 2>/dev/null
cmp -s exported.wav file.wav || fail "to-audio to standard output differs from the file"
# From a stream to a stream the length is not known: sox reads the samples to the end.
cat tone.snd | run to-audio - - 2>/dev/null | cat >streamed.wav
cat streamed.wav | sox -t wav - -t u8 streamed.raw 2>/dev/null
tail -c +17 tone.snd | cmp -s - streamed.raw || fail "to-audio from a pipe to a pipe: samples differ"
[ "$(od -An -tx4 -j4 -N4 streamed.wav)" = " ffffffff" ] ||
  fail "to-audio from a pipe to a pipe: RIFF size $(od -An -tx4 -j4 -N4 streamed.wav), not the unknown size"

# An endless source is read only until the sound file is full.
sox -n -r 44100 -c 1 -t wav - synth 100000 sine 440 2>/dev/null |
  run to-sound - endless.snd --rate-code 132 2>/dev/null || [ "${PIPESTATUS[1]}" = 0 ] || fail "endless source: exit $?"
[ "$(stat -c %s endless.snd)" = 255984 ] || fail "endless source: $(stat -c %s endless.snd) bytes"

# info reads only what it needs: an endless device, a sparse 20 GB file, a FIFO.
run info /dev/zero >zero.txt 2>&1 || fail "info /dev/zero: exit $?"
grep -q "samples:   more than 256000" zero.txt || fail "info /dev/zero: $(cat zero.txt)"
truncate -s 20G sparse.raw
run info sparse.raw >sparse.txt 2>&1 || fail "info on 20 GB: exit $?"
grep -q "samples:   21474836480 (a load reads only the first 256000)" sparse.txt || fail "info on 20 GB: $(cat sparse.txt)"
run to-audio sparse.raw sparse.wav --rate-code 132 2>err.txt
got=$?
[ "$got" = 1 ] || fail "to-audio of 20 GB: exit $got, wanted 1"
grep -qF "sparse.raw: 21474836480 samples: longer than a WAV holds" err.txt || fail "to-audio of 20 GB: $(cat err.txt)"
[ ! -e sparse.wav ] || fail "to-audio of 20 GB left sparse.wav"
# A 20 GB WAV of silence: a 16-bit mono 44100 Hz header whose sizes say "to the end", then a hole.
printf 'RIFF\377\377\377\377WAVEfmt \020\0\0\0\001\0\001\0\104\254\0\0\210\130\001\0\002\0\020\0data\377\377\377\377' >huge.wav
truncate -s 20G huge.wav
run to-sound huge.wav huge.snd --rate-code 132 2>err.txt || fail "to-sound of a 20 GB WAV: exit $?: $(cat err.txt)"
[ "$(stat -c %s huge.snd 2>/dev/null)" = 255984 ] || fail "to-sound of a 20 GB WAV: not cut to a full sound file"
mkfifo fifo.snd
cat tone.snd >fifo.snd &
run info fifo.snd >fifo.txt 2>&1 || fail "info on a FIFO: exit $?"
wait
grep -q "samples:   $(($(stat -c %s tone.snd) - 16))$" fifo.txt || fail "info on a FIFO: $(cat fifo.txt)"

# info takes several files, as soxi does, and goes on past one that fails.
run info tone.snd missing.snd piped.snd >several.txt 2>err.txt
got=$?
[ "$got" = 1 ] || fail "info with a missing file: exit $got, wanted 1"
[ "$(grep -c '^file:' several.txt)" = 2 ] || fail "info of three files: $(grep '^file:' several.txt)"
grep -q "missing.snd: cannot open" err.txt || fail "info with a missing file: stderr '$(cat err.txt)'"

# --version, and -- before a name that starts with a dash.
run --version >version.txt || fail "--version: exit $?"
grep -q "^sampler8-convert [0-9]" version.txt || fail "--version: $(cat version.txt)"
cp tone.wav ./-dash.wav
run to-sound --rate-code 132 -- -dash.wav dash.snd 2>/dev/null || fail "-- then -dash.wav: exit $?"
cmp -s dash.snd tone.snd || fail "-- then -dash.wav: wrong contents"

report_failures "every stream read in bounds"
