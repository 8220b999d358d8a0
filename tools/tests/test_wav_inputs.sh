#!/usr/bin/env bash
# A plain PCM WAV in a file is read without libsndfile: whatever its chunks, it must convert to
# the very bytes that libsndfile's decoding gives, here of the same file piped in. The odd,
# extensible and 24-bit cases are libsndfile's on both paths, and must still agree; so must the
# chunks libsndfile reads in its own way, right or wrong: from the file and from a pipe, the
# same samples or the same failure.
# Usage: test_wav_inputs.sh PATH_TO_SAMPLER8_CONVERT
set -uo pipefail
source "$(dirname "$0")/lib.sh"

sox -D -n -r 22050 -c 2 -b 16 stereo.wav synth 1.5 sine 300 sine 2500 gain -3
sox -D -n -r 11025 -c 1 -b 8 -e unsigned-integer bytes.wav synth 1.5 sine 440 gain -2
sox -D -n -r 22050 -c 3 -b 16 three.wav synth 1.5 sine 300 sine 700 sine 1100 gain -6
sox -D -n -r 22050 -c 2 -b 24 deep.wav synth 1.5 sine 300 gain -3
# Chunks rebuilt around the samples of stereo.wav (16-bit, 4 bytes a frame).
python3 - <<'PY'
import struct
data = open("stereo.wav", "rb").read()
fmt = data[12:12 + 8 + struct.unpack("<I", data[16:20])[0]]
samples = data[data.index(b"data") + 8:]
def chunk(name, body):
    return name + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
def wav(*chunks, riff_size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body
def sized(name, size, body):
    return name + struct.pack("<I", size) + body
data_chunk = chunk(b"data", samples)
variants = {
    # Metadata before the samples and after them: the tail must not be read as samples.
    "around.wav": wav(chunk(b"LIST", b"INFOISFT\x06\0\0\0tests\0"), fmt, chunk(b"fact", b"\0" * 4), data_chunk,
                      chunk(b"LIST", b"INFOICMT\x0a\0\0\0trailing\0\0")),
    # A writer that could not come back: sizes "to the end".
    "unknown.wav": wav(fmt, b"data" + struct.pack("<I", 0xFFFFFFFF) + samples, riff_size=0xFFFFFFFF),
    # Cut short, in the middle of a frame.
    "cut.wav": wav(fmt, data_chunk)[:-3],
    # An odd chunk before the samples, padded as the format says.
    "odd.wav": wav(fmt, chunk(b"junk", b"abc"), data_chunk),
    # A format chunk with the extension size field of 0.
    "long_fmt.wav": wav(b"fmt " + struct.pack("<I", 18) + fmt[8:] + b"\0\0", data_chunk),
    # Chunks that libsndfile reads field by field, with sizes that do not fit their fields.
    "bad_acid.wav": wav(fmt, sized(b"acid", 4, b"\0" * 4), data_chunk),
    "bad_cue.wav": wav(fmt, sized(b"cue ", 4, struct.pack("<I", 1)), data_chunk),
    "bad_list.wav": wav(fmt, sized(b"LIST", 16, b"INFOdata" + struct.pack("<I", 0xFFFFFFFF) + b"abcd"), data_chunk),
    "bad_peak_size.wav": wav(fmt, sized(b"PEAK", 8, b"\1\0\0\0\0\0\0\0"), data_chunk),
    "peak_first.wav": wav(chunk(b"PEAK", struct.pack("<II", 1, 0) + b"\0" * 16), fmt, data_chunk),
    "bad_smpl.wav": wav(fmt, sized(b"smpl", 8, b"\0" * 8), data_chunk),
    "zero_id.wav": wav(fmt, sized(b"\0\0\0\0", 4, b"\0" * 4), data_chunk),
}
for name, contents in variants.items():
    open(name, "wb").write(contents)
PY

for wav in stereo.wav bytes.wav three.wav deep.wav around.wav unknown.wav cut.wav odd.wav long_fmt.wav; do
  for code in 132 230; do
    "$convert" to-sound "$wav" file.snd --rate-code $code 2>err.txt || fail "$wav at $code from the file: $(cat err.txt)"
    cat "$wav" | "$convert" to-sound - piped.snd --rate-code $code 2>err.txt ||
      fail "$wav at $code from a pipe: $(cat err.txt)"
    cmp -s file.snd piped.snd || fail "$wav at $code: the file converts to other bytes than the pipe"
  done
done
for wav in bad_acid.wav bad_cue.wav bad_list.wav bad_peak_size.wav peak_first.wav bad_smpl.wav zero_id.wav; do
  rm -f file.snd piped.snd
  "$convert" to-sound "$wav" file.snd --rate-code 132 2>/dev/null
  from_file=$?
  cat "$wav" | "$convert" to-sound - piped.snd --rate-code 132 2>/dev/null
  from_pipe=${PIPESTATUS[1]}
  if [ "$from_file" != "$from_pipe" ]; then
    fail "$wav: exit $from_file from the file, $from_pipe from a pipe"
  elif [ "$from_file" = 0 ] && ! cmp -s file.snd piped.snd; then
    fail "$wav: the file converts to other bytes than the pipe"
  fi
done
# Float samples that are NaN convert as silence would and infinite ones as full scale, through the
# resampler (22050 Hz) and without it (9545 Hz), each counted in a warning.
python3 - <<'PY'
import math, struct
def float_wav(name, rate, values):
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    samples = struct.pack("<%df" % len(values), *values)
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    open(name, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
odd = {500: math.nan, 501: -math.nan, 900: math.inf, 1201: -math.inf, 1500: math.nan}
same = {500: 0.0, 501: 0.0, 900: 1.0, 1201: -1.0, 1500: 0.0}
for rate in (22050, 9545):
    tone = [0.5 * math.sin(i * 0.05) for i in range(4000)]
    float_wav("odd%d.wav" % rate, rate, [odd.get(i, v) for i, v in enumerate(tone)])
    float_wav("same%d.wav" % rate, rate, [same.get(i, v) for i, v in enumerate(tone)])
# A square wave of the largest floats in both channels, whose sum would overflow to an infinity.
float_wav("huge.wav", 22050, [3e38 if i // 50 % 2 else -3e38 for i in range(4000)])
PY
for rate in 22050 9545; do
  "$convert" to-sound odd$rate.wav odd.snd --rate-code 132 2>err.txt || fail "NaN at $rate Hz: $(cat err.txt)"
  grep -qF "odd$rate.wav: 3 samples not a number, taken as silence, and 2 infinite, clipped" err.txt ||
    fail "NaN at $rate Hz: stderr '$(cat err.txt)' does not count them"
  "$convert" to-sound same$rate.wav same.snd --rate-code 132 2>/dev/null
  cmp -s odd.snd same.snd || fail "NaN and infinities at $rate Hz convert to other bytes than silence and full scale"
done
"$convert" to-sound huge.wav huge.snd --rate-code 132 2>/dev/null
tail -c +17 huge.snd | od -An -v -tu1 -w1 | sort -n | uniq -c >huge.txt
lows=$(awk '$2 == 0 {print $1}' huge.txt)
highs=$(awk '$2 == 255 {print $1}' huge.txt)
[ "${lows:-0}" -gt 350 ] && [ "${highs:-0}" -gt 350 ] ||
  fail "a square wave of the largest floats: $lows bytes at 0 and $highs at 255 of 866, wanted about half each"

# Standard input that is the file itself, already read part-way: the WAV starts where it stands.
cat bytes.wav >after.bin
cat stereo.wav >>after.bin
"$convert" to-sound stereo.wav whole.snd --rate-code 132 2>/dev/null
{
  dd bs="$(stat -c %s bytes.wav)" count=1 of=/dev/null 2>/dev/null
  "$convert" to-sound - rest.snd --rate-code 132 2>err.txt
} <after.bin || fail "a WAV on standard input after another file: $(cat err.txt)"
cmp -s whole.snd rest.snd || fail "a WAV on standard input after another file: other bytes than the file's"

# What a conversion tells: clipping counted with the source's peak, the summary's fields, --quiet
# silent but for errors, and info on audio files, a Sun/NeXT .snd among them.
python3 - <<'PY'
import math, struct
fmt = struct.pack("<HHIIHH", 3, 1, 9545, 9545 * 4, 4, 32)
values = [2.0 * math.sin(2 * math.pi * 440 * i / 9545) for i in range(9545)]
samples = struct.pack("<%df" % len(values), *values)
body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
open("hot.wav", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
sox -D -n -t au sun.snd synth 0.1 sine 440
# stream (err or out) | a line that must be there, or with a leading ! text that must not | arguments
while IFS='|' read -r stream line args; do
  read -ra argv <<<"$args"
  "$convert" "${argv[@]}" >out.txt 2>err.txt || fail "$args: exit $?: $(cat err.txt)"
  if [ "${line:0:1}" = "!" ]; then
    ! grep -qF -- "${line:1}" "$stream.txt" || fail "$args: std$stream has '${line:1}'"
  else
    grep -qxF -- "$line" "$stream.txt" || fail "$args: std$stream '$(cat "$stream.txt")' lacks the line '$line'"
  fi
done <<'CASES'
err|sampler8-convert: warning: hot.wav: clipped 6360 samples (67 %); the source peaks at +6.0 dBFS — lower its level|to-sound hot.wav hot.snd
err|hot.snd: rate code 132 (9545.46 Hz), 9545 samples, 1.000 s, peak +0.0 dBFS; from hot.wav: WAV, 32-bit float, 9545 Hz, 1 channel, 1.000 s|to-sound hot.wav hot.snd
err|!clipped|to-sound hot.wav hot.snd --quiet
err|!hot.snd|to-sound hot.wav hot.snd -q
err|!clipped|to-sound stereo.wav quiet.snd
err|quiet.snd: rate code 230 (44191.93 Hz), 66288 samples, 1.500 s, peak -3.0 dBFS; from stereo.wav: WAV, 16-bit, 22050 Hz, 2 channels, 1.500 s|to-sound stereo.wav quiet.snd --rate-code 230
err|!quiet.wav|to-audio quiet.snd quiet.wav --quiet
out|format:    WAV, 32-bit float: audio, not a sound file; to-sound converts it into one|info hot.wav
out|peak:      +6.0 dBFS (of the channels mixed to mono)|info hot.wav
out|channels:  2|info stereo.wav
out|duration:  1.500 s|info stereo.wav
out|rate:      48000 Hz|info sun.snd
out|note:      Sun/NeXT audio, not a sampler8 sound file (the two share the extension .snd)|info sun.snd
CASES
[ "$(wc -c <hot.snd)" = $((16 + 9545)) ] || fail "hot.wav: $(wc -c <hot.snd) bytes, wanted the header and 9545 samples"

report_failures "plain WAVs read directly convert as libsndfile decodes them"
