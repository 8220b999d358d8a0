#!/usr/bin/env bash
# Every format the converter reads from a file it reads from a pipe: the same sound file out, the
# same info. A plain WAV is read as it comes; FLAC and MP3, which libsndfile decodes right only
# from a file it can seek in, are held whole in a temporary file first; the other formats reach
# libsndfile whole, their first bytes (read to tell what the stream holds) given again.
# Usage: test_pipes.sh PATH_TO_SAMPLER8_CONVERT
# No -e: every fault is reported, not only the first.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

sox -D -n -r 44100 -c 2 -b 16 tone.wav synth 3 sine 440 sine 660 gain -3
sox -D tone.wav s16.flac
sox -D tone.wav -b 24 s24.flac
sox -D tone.wav tone.ogg
sox -D tone.wav tone.aiff
sox -D tone.wav -e float float.wav
sox -D tone.wav tone.au
# libsndfile 1.2 writes MP3 (through LAME); sox 14.4 cannot.
python3 - tone.wav tone.mp3 <<'PY'
import ctypes, sys, wave
class Info(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]
sndfile = ctypes.CDLL("libsndfile.so.1")
sndfile.sf_open.restype = ctypes.c_void_p
sndfile.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Info)]
sndfile.sf_write_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
sndfile.sf_close.argtypes = [ctypes.c_void_p]
with wave.open(sys.argv[1]) as w:
    info = Info(0, w.getframerate(), w.getnchannels(), 0x230000 | 0x0082, 0, 0)  # MPEG, layer III
    frames = w.readframes(w.getnframes())
out = sndfile.sf_open(sys.argv[2].encode(), 0x20, ctypes.byref(info))
if out:
    sndfile.sf_write_short(out, frames, len(frames) // 2)
    sndfile.sf_close(out)
PY
inputs=(tone.wav s16.flac s24.flac tone.ogg tone.aiff float.wav tone.au)
if [ -s tone.mp3 ]; then inputs+=(tone.mp3); else echo "note: libsndfile here writes no MP3; MP3 not tried"; fi

for input in "${inputs[@]}"; do
  "$convert" to-sound "$input" file.snd --quiet 2>err.txt || fail "$input: to-sound: $(cat err.txt)"
  "$convert" info "$input" 2>/dev/null | tail -n +2 >file-info.txt
  cat "$input" | "$convert" to-sound - pipe.snd --quiet 2>err.txt || fail "$input piped: to-sound: $(cat err.txt)"
  cmp -s file.snd pipe.snd || fail "$input piped: another sound file than from the file"
  cat "$input" | "$convert" info - 2>/dev/null | tail -n +2 >pipe-info.txt
  cmp -s file-info.txt pipe-info.txt || fail "$input piped: info '$(cat pipe-info.txt)', from the file '$(cat file-info.txt)'"
  grep -q "^format: .*audio, not a sound file" pipe-info.txt || fail "$input piped: info '$(cat pipe-info.txt)'"
  cat "$input" | "$convert" to-audio - out.wav 2>err.txt && fail "$input piped: to-audio took audio for a sound file"
  grep -qF -- "-: already audio" err.txt || fail "$input piped: to-audio said '$(cat err.txt)'"
done

# What a stream's first bytes do not tell as audio is read as before, from its first byte: a
# sound file and raw samples, for info and to-audio alike.
"$convert" to-sound tone.wav tone.snd --quiet
cat tone.snd | "$convert" to-audio - from-pipe.wav --quiet || fail "a piped sound file: to-audio failed"
"$convert" to-audio tone.snd from-file.wav --quiet
cmp -s from-pipe.wav from-file.wav || fail "a piped sound file exports otherwise than the file"
head -c 100000 /dev/urandom >noise.raw
[ "$(cat noise.raw | "$convert" info - --rate-code 132 | grep samples:)" = "samples:   100000" ] ||
  fail "piped raw samples: $(cat noise.raw | "$convert" info - --rate-code 132)"

# A break while a stream is read ends the conversion and the processes that read and decode it
# for the converter, and leaves no file: at the first bytes of an Ogg stream (libsndfile decoding
# what a feeder gives it) and of a FLAC stream (being held whole).
ln -s "$convert" "$work/convert-under-test"
mkfifo stream.fifo
for input in tone.ogg s16.flac; do
  "$work/convert-under-test" to-sound stream.fifo broken.snd 2>/dev/null &
  pid=$!
  exec 3>stream.fifo
  head -c 20000 "$input" >&3
  sleep 1
  kill -TERM "$pid"
  got=0
  wait "$pid" || got=$?
  [ "$got" = 143 ] || fail "$input: a break mid-stream: exit $got, wanted 143"
  sleep 0.2
  left=$(pgrep -f "$work/convert-under-test" || true)
  exec 3>&-
  [ -z "$left" ] || fail "$input: a break mid-stream left processes $left running"
  [ ! -e broken.snd ] && [ -z "$(find . -name '.*.part')" ] || fail "$input: a break mid-stream left a file"
done

# A decoder that dies (as libsndfile crashing on a file would) fails the conversion with a word.
"$work/convert-under-test" to-sound stream.fifo broken.snd 2>err.txt &
pid=$!
exec 3>stream.fifo
head -c 20000 tone.ogg >&3
sleep 1
pkill -KILL -P "$pid"
got=0
wait "$pid" || got=$?
exec 3>&-
[ "$got" = 1 ] && grep -qF "stream.fifo: cannot read: libsndfile ended while opening it" err.txt ||
  fail "a decoder killed: exit $got, '$(cat err.txt)'"

# Held whole only as far as the disk lets it: a full $TMPDIR is told, and nothing is written.
if mkdir small && mount -t tmpfs -o size=64k tmpfs small 2>/dev/null; then
  trap 'umount "$work/small"; rm -rf "$work"' EXIT
  cat s16.flac | TMPDIR=$work/small "$convert" to-sound - held.snd 2>err.txt && fail "a FLAC held on a full disk converted"
  grep -qF -- "-: cannot hold the stream in $work/small to read it: No space left on device" err.txt ||
    fail "a FLAC held on a full disk: '$(cat err.txt)'"
  [ ! -e held.snd ] || fail "a FLAC held on a full disk left held.snd"
else
  echo "note: no tmpfs could be mounted (not root?): the full disk not tried"
fi

report_failures "every format read alike from a pipe"
