#!/usr/bin/env bash
# The capture device is open only while a recording reads it: SDL's file driver holds the input
# file open during the recording, and a second after the recording has ended neither the file nor
# the capture thread is held any more, as after start-up.
source "$(dirname "$0")/audio_lib.sh"
head -c 960000 /dev/zero >"$work/input.raw"

input_open() { ls -l "/proc/$program_pid/fd" 2>/dev/null | grep -q "$work/input.raw"; }
threads() { ls "/proc/$program_pid/task" | wc -l; }

start_program "$work/input.raw"
sleep 0.5
threads_idle=$(threads)
input_open && fail "the capture device is open before any recording"
to_record_prompt take.snd 132
keys Return
sleep 1
input_open || fail "the capture device is not open during the recording"
threads_recording=$(threads)
keys space
sleep 1.5
input_open && fail "the capture device is still open after the recording"
[ "$(threads)" = "$threads_idle" ] || fail "$(threads) threads after the recording, $threads_idle before it"
quit_program
[ -s "$work/take.snd" ] || fail "no recording was written"
echo "threads: $threads_idle idle, $threads_recording recording, $threads_idle after"
