#!/usr/bin/env bash
# Round trips through sampler8-convert, judged by sox: samples, rates, tone frequency and level.
# Usage: test_round_trip.sh PATH_TO_SAMPLER8_CONVERT
set -euo pipefail
source "$(dirname "$0")/lib.sh"
# sox -D: no dither of its own, so the generated files hold exactly what was asked for.
gen() { sox -D -n "$@"; }
info_field() { "$convert" info "$1" | sed -n "s/^$2: *//p"; }
# Frequency of the strongest bin of sox's spectrum (bins of rate/4096 Hz).
peak_hz() { sox "$1" -n stat -freq 2>&1 | awk 'NF == 2 && $1 + 0 > 0 && $2 > m { m = $2; f = $1 } END { print f }'; }
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
within() { awk -v a="$1" -v b="$2" -v tolerance="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= tolerance * b) }'; }
whole_hz() { awk -v r="$1" 'BEGIN { printf "%d", int(1193182 / (257 - r) + 0.5) }'; }

# An 8-bit mono WAV at rate code 132's rate in whole Hz comes back byte for byte, as WAV and FLAC.
gen -r 9545 -c 1 -b 8 -e unsigned-integer u8.wav synth 2 sine 300 sine 1234 remix 1,2 gain -2
"$convert" to-sound u8.wav u8.snd >/dev/null
sox u8.wav -t u8 u8.raw
[ "$(info_field u8.snd 'rate code')" = 132 ] || fail "8-bit 9545 Hz WAV: rate code $(info_field u8.snd 'rate code'), wanted 132"
tail -c +17 u8.snd | cmp -s - u8.raw || fail "8-bit WAV: sound file samples differ from the WAV's"
for kind in wav flac; do
  "$convert" to-audio u8.snd "back.$kind" >/dev/null
  sox "back.$kind" -t u8 back.raw
  cmp -s u8.raw back.raw || fail "sound file -> $kind: samples differ"
  [ "$(soxi -r "back.$kind")" = 9545 ] || fail "sound file -> $kind: soxi rate $(soxi -r "back.$kind")"
  [ "$(soxi -b "back.$kind")" = 8 ] || fail "sound file -> $kind: soxi bits $(soxi -b "back.$kind")"
done
[ "$(soxi -e back.wav)" = "Unsigned Integer PCM" ] || fail "WAV encoding: $(soxi -e back.wav)"

# A header's rate code is the rate soxi reads from the export, and the samples are the bytes after
# the header.
head -c 5000 /dev/urandom >samples.bin
for code in 1 100 132 238 255; do
  { printf '\377\125\377\252\377\125\377\252\010'"\\$(printf %03o "$code")"'\000\000\000\000\000\000'; cat samples.bin; } >"code$code.snd"
  kinds="wav flac"
  [ "$code" -gt 238 ] && kinds=wav  # FLAC stops at 65535 Hz
  for kind in $kinds; do
    "$convert" to-audio "code$code.snd" "code$code.$kind" >/dev/null
    [ "$(soxi -r "code$code.$kind")" = "$(whole_hz "$code")" ] ||
      fail "header rate code $code -> $kind: soxi rate $(soxi -r "code$code.$kind"), wanted $(whole_hz "$code")"
    sox "code$code.$kind" -t u8 - | cmp -s - samples.bin || fail "header rate code $code -> $kind: samples differ"
  done
done

# Raw samples are every byte of the file, at the rate code given.
"$convert" to-audio samples.bin raw.wav --rate-code 200 >/dev/null
[ "$(soxi -r raw.wav)" = "$(whole_hz 200)" ] || fail "raw at rate code 200: soxi rate $(soxi -r raw.wav)"
sox raw.wav -t u8 - | cmp -s - samples.bin || fail "raw at rate code 200: samples differ"

# A 16-bit stereo tone keeps its frequency and level through resampling, dither and export.
gen -r 44100 -c 2 -b 16 tone.wav synth 3 sine 1000 gain -6
for code in 132 default; do
  option=()
  [ "$code" = default ] || option=(--rate-code "$code")
  "$convert" to-sound tone.wav "tone_$code.snd" "${option[@]}" >/dev/null
  "$convert" to-audio "tone_$code.snd" "tone_$code.wav" >/dev/null
  frequency=$(peak_hz "tone_$code.wav")
  within "$frequency" 1000 0.012 || fail "1000 Hz tone, rate code $code: peak at $frequency Hz"
  within "$(rms "tone_$code.wav")" "$(rms tone.wav)" 0.03 ||
    fail "tone, rate code $code: RMS $(rms "tone_$code.wav"), source $(rms tone.wav)"
done
[ "$(info_field tone_default.snd 'rate code')" = 230 ] || fail "44100 Hz source: default rate code not 230"

# The default rate code is the one whose rate is nearest the source's, whatever the format.
while read -r rate format code; do
  gen -r "$rate" -c 1 "src$rate.$format" synth 0.2 sine 300 gain -6
  "$convert" to-sound "src$rate.$format" "src$rate.snd" >/dev/null
  got=$(info_field "src$rate.snd" 'rate code')
  [ "$got" = "$code" ] || fail "$rate Hz $format: rate code $got, wanted $code"
done <<'CASES'
2000 wav 1
8000 wav 108
11025 aiff 149
22050 flac 203
48000 ogg 232
96000 wav 245
768000 wav 255
CASES

# Silence stays exact silence; a long source is cut to what a recording holds, with a warning.
gen -r 44100 -c 2 -b 16 long.wav synth 10 sine 440 gain -6 trim 0 10
gen -r 44100 -c 2 -b 16 silence.wav trim 0 1
"$convert" to-sound silence.wav silence.snd >/dev/null
[ -z "$(tail -c +17 silence.snd | tr -d '\200')" ] || fail "digital silence did not become 0x80 throughout"
"$convert" to-sound long.wav long.snd >/dev/null 2>long.err
[ "$(stat -c %s long.snd)" = 255984 ] || fail "10 s at 44192 Hz: $(stat -c %s long.snd) bytes, wanted 16 + 255968"
grep -q "cut to 255968 samples" long.err || fail "no warning for the cut: $(cat long.err)"
# Silence ahead of a finer signal is dithered with the rest (its first two blocks read, all silent),
# one step either side of 0x80.
gen -r 9545 -c 1 -b 16 late_tone.wav synth 3 sine 300 gain -2 pad 2 0
"$convert" to-sound late_tone.wav late_tone.snd >/dev/null
lead=$(head -c 16016 late_tone.snd | tail -c 16000 | od -An -v -tu1 -w1 | sort -u | tr -d ' ' | tr '\n' ' ')
[ "$lead" = "127 128 129 " ] || fail "silence before a 16-bit tone: bytes $lead, wanted dither 127 128 129"

# A header whose rate byte is 0 plays at 132, so it exports at 9545 Hz.
{ printf '\377\125\377\252\377\125\377\252\010\000\000\000\000\000\000\000'; head -c 320 /dev/urandom; } >rate0.snd
"$convert" to-audio rate0.snd rate0.wav >/dev/null
[ "$(soxi -r rate0.wav)" = 9545 ] || fail "header rate 0: exported at $(soxi -r rate0.wav) Hz"

report_failures "all round trips kept"
