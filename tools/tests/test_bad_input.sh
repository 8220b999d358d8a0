#!/usr/bin/env bash
# Every bad input gives its message on stderr, a non-zero exit status, and leaves no file behind.
# Usage: test_bad_input.sh PATH_TO_SAMPLER8_CONVERT
set -euo pipefail
source "$(dirname "$0")/lib.sh"

sox -D -n -r 9545 -c 1 -b 8 -e unsigned-integer good.wav synth 0.5 sine 440
"$convert" to-sound good.wav good.snd 2>/dev/null
head -c 4000 /dev/urandom >noise.bin
printf 'not a sound at all\n' >text.txt
: >empty.wav
printf '\377\125\377\252\377\125\377\252\010\204' >cut_header.snd
printf '\377\125\377\252\377\125\377\252\007\204\000\000\000\000\000\000\200\200' >format7.snd
mkdir existing_dir existing_dir.wav
# A PCM WAV whose rate is 0, and one whose LIST chunk made libsndfile 1.2 loop for ever in its
# open (found by fuzzing; the loop takes no input): both are told, the second within the time the
# converter gives libsndfile to answer.
printf 'RIFF\044\0\0\0WAVEfmt \020\0\0\0\001\0\001\0\0\0\0\0\0\0\0\0\002\0\020\0data\0\0\0\0' >rate0.wav
{
  printf 'RIFF\262\002\0\0WAVELIST\022\0\0\0IN'
  head -c 18 /dev/zero | tr '\0' '\377'
  printf '\357\377\377\377'
} >loops.wav
echo "old contents" >kept.snd

# status | what stderr must contain | arguments
while IFS='|' read -r status message args; do
  [ -z "$status" ] && continue
  read -ra argv <<<"$args"
  set +e
  "$convert" "${argv[@]}" >out.txt 2>err.txt
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "$args: exit $got, wanted $status"
  grep -qF -- "$message" err.txt || fail "$args: stderr '$(cat err.txt)' lacks '$message'"
done <<'CASES'
1|missing.wav: cannot open: No such file or directory|to-sound missing.wav out.snd
1|existing_dir: cannot read: Is a directory|to-sound existing_dir out.snd
1|text.txt: unknown format|to-sound text.txt out.snd
1|noise.bin: unknown format|to-sound noise.bin out.snd
1|empty.wav: unknown format|to-sound empty.wav out.snd
1|good.snd: already a sound file|to-sound good.snd out.snd
1|rate0.wav: cannot read: its header tells a rate or a channel count of 0|to-sound rate0.wav out.snd
1|rate0.wav: cannot read: its header tells a rate or a channel count of 0|info rate0.wav
1|loops.wav: cannot decode: libsndfile gave nothing for 10 s|to-sound loops.wav out.snd
1|text.txt: unknown format|to-sound text.txt kept.snd
2|rate code must be a whole number from 1 to 255, not '0'|to-sound good.wav out.snd --rate-code 0
2|rate code must be a whole number from 1 to 255, not '256'|to-sound good.wav out.snd --rate-code 256
2|rate code must be a whole number from 1 to 255, not '-5'|to-audio noise.bin out.wav --rate-code=-5
2|rate code must be a whole number from 1 to 255, not '12x'|info noise.bin --rate-code 12x
2|--rate-code needs a value|to-sound good.wav out.snd --rate-code
1|no/such/dir/out.snd: cannot write: No such file or directory|to-sound good.wav no/such/dir/out.snd
1|existing_dir: cannot write: Is a directory|to-sound good.wav existing_dir
1|existing_dir.wav: cannot write: Is a directory|to-audio good.snd existing_dir.wav
1|no/such/dir/out.wav: cannot write: No such file or directory|to-audio good.snd no/such/dir/out.wav
1|missing.snd: cannot open: No such file or directory|to-audio missing.snd out.wav
1|out.mp3: unknown output format: name it .wav or .flac|to-audio good.snd out.mp3
1|noise.bin: no sound-file header: give --rate-code N|to-audio noise.bin out.wav
1|good.wav: already audio (WAV, 8-bit unsigned), not a sound file: to-sound converts it into one|to-audio good.wav out.wav
1|cut_header.snd: header cut short: 10 of 16 bytes|to-audio cut_header.snd out.wav
1|format7.snd: format byte 7: only format 8 can be played|to-audio format7.snd out.wav
1|out.flac: FLAC cannot hold 596591 Hz|to-audio good.snd out.flac --rate-code 255
1|missing.snd: cannot open: No such file or directory|info missing.snd
1|cut_header.snd: header cut short|info cut_header.snd
2|unknown command 'convert'|convert good.wav out.snd
2|unknown option '--rate'|to-sound good.wav out.snd --rate 132
2|to-sound takes an input and an output file|to-sound good.wav
2|info takes one file or more|info
2|no command given|
CASES

# Standard output that is full or closed, or standard input that is closed: every command fails
# and says so.
# status | what stderr must contain | arguments and redirections
while IFS='|' read -r status message command; do
  set +e
  eval "\"\$convert\" $command 2>err.txt"
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "$command: exit $got, wanted $status"
  grep -qF -- "$message" err.txt || fail "$command: stderr '$(cat err.txt)' lacks '$message'"
done <<'CASES'
1|sampler8-convert: standard output: cannot write: No space left on device|info good.snd >/dev/full
1|sampler8-convert: standard output: cannot write: No space left on device|info good.snd missing.snd >/dev/full
1|sampler8-convert: standard output: cannot write: No space left on device|--help >/dev/full
1|sampler8-convert: standard output: cannot write: No space left on device|--version >/dev/full
1|sampler8-convert: standard output: cannot write: Bad file descriptor|info good.snd >&-
1|sampler8-convert: -: cannot write: standard output is closed|to-audio good.snd - >&-
1|sampler8-convert: -: cannot write: standard output is closed|to-sound good.wav - >&-
1|sampler8-convert: -: cannot read: standard input is closed|to-sound - out.snd <&-
1|sampler8-convert: -: cannot read: standard input is closed|info - <&-
1|sampler8-convert: -: cannot decode: libsndfile gave nothing for 10 s|info - <loops.wav
1|sampler8-convert: -: cannot read: its header tells a rate or a channel count of 0|to-sound - out.snd <rate0.wav
CASES

# A name with a newline, control bytes or bytes that are not UTF-8 is shown with escapes, as
# ls -b shows it, in messages, summaries and info alike.
name=$'new\nline\033[2J\xff'
shown='new\nline\033[2J\377'
set +e
"$convert" to-sound "$name.wav" out.snd 2>err.txt
"$convert" to-sound good.wav "$name.snd" 2>>err.txt
"$convert" info "$name.snd" >info.txt
set -e
expected="sampler8-convert: $shown.wav: cannot open: No such file or directory
$shown.snd: rate code 132 (9545.46 Hz), 4773 samples, 0.500 s, peak -3.1 dBFS; from good.wav: WAV, 8-bit unsigned, 9545 Hz, 1 channel, 0.500 s"
[ "$(cat err.txt)" = "$expected" ] || fail "a name with odd bytes: stderr '$(cat err.txt)'"
grep -qxF "file:      $shown.snd" info.txt || fail "a name with odd bytes: info '$(cat info.txt)'"
rm -f "$name.snd"

# A write that fails half-way (here: the file-size limit) leaves the old target as it was.
set +e
(
  ulimit -f 4
  trap '' XFSZ
  "$convert" to-sound good.wav kept.snd --rate-code 255 >/dev/null 2>err.txt
)
got=$?
set -e
[ "$got" = 1 ] || fail "write beyond the file-size limit: exit $got, wanted 1"
grep -qF "kept.snd: cannot write: File too large" err.txt || fail "write beyond the limit: stderr '$(cat err.txt)'"

[ "$(cat kept.snd)" = "old contents" ] || fail "a failed conversion changed the existing kept.snd"
for unwanted in out.snd out.wav out.flac out.mp3; do [ ! -e "$unwanted" ] || fail "$unwanted was written"; done
leftovers=$(find . -name '.*.part')
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"

"$convert" --help >help.txt || fail "--help: exit $?"
grep -q "usage: sampler8-convert to-sound IN OUT" help.txt || fail "--help shows no usage"

report_failures "every bad input refused"
