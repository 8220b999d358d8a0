#!/usr/bin/env bash
# Any sound opens: an audio file named on the command line, or dropped on the window (XDND, from
# a small client of our own), is converted as `sampler8-convert to-sound` converts it into the
# cache folder and loaded by F4: the window shows what typing that sound file's name at F4 shows,
# the title names the source, and F1 plays the speech for as long as it lasts. A sound file or raw
# samples dropped load as typed; of several files dropped the first loads; a drop at a prompt
# changes nothing.
source "$(dirname "$0")/audio_lib.sh"
convert=$build_dir/tools/sampler8-convert
drop=$build_dir/tests/e2e_xdnd_drop
samples=$(cd "$(dirname "$0")/../../samples" && pwd)
export XDG_CACHE_HOME=$work/cache
# The conversion's file: the base name and a hash of the source's path, the same at each run.
cached_glob="$XDG_CACHE_HOME/sampler8/speech.wav-[0-9a-f]*.snd"
cached=""

# The conversion's one line on stderr, and the cached file the converter's own to-sound makes.
expect_converted() {
  cached=$(echo $cached_glob)
  [ -f "$cached" ] || fail "no conversion in the cache: $(ls "$XDG_CACHE_HOME/sampler8")"
  [ "$(grep -c '^sampler8' "$work/stderr")" = 1 ] && grep -qE "^sampler8: $1 converted to rate code 203 \(22096 Hz\), [0-9]+ samples, 2\.[0-9]+ s: $cached\$" "$work/stderr" ||
    fail "stderr: $(cat "$work/stderr")"
  "$convert" to-sound --quiet speech.wav "$work/reference.snd"
  cmp -s "$cached" "$work/reference.snd" || fail "the cached sound is not what to-sound makes"
  [ "$(stat -c %a "$XDG_CACHE_HOME/sampler8")" = 700 ] || fail "the cache folder is not private"
}

start_program "$work/no-input.raw"
quit_program
cd "$work"
espeak-ng -w speech.wav "The quick brown fox jumps over the lazy dog"
cp "$samples/demo.snd" demo.snd
head -c 5000 /dev/urandom >raw.bin

# Named on the command line: converted, loaded through F4, and played whole by F1 (the marks at 0
# and 64000 take in all of its samples).
launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/no-input.raw" -- speech.wav
expect_title "sampler8 - speech.wav, converted"
expect_converted speech.wav
expect_screen given key:F4 "text:$cached" key:Enter
"$render_script" silence.png key:F4 text:missing.snd key:Enter >/dev/null 2>&1 || true
for picture in given-expected-1x silence; do im_convert "$picture.png" -crop 640x256+0+20 +repage "trace-$picture.png"; done
difference=$(compare -metric AE trace-given-expected-1x.png trace-silence.png null: 2>&1 || true)
[ "$difference" -gt 1000 ] || fail "the speech shows no trace: $difference pixels from silence"
: >out.raw
keys F1
sleep 4.5
quit_program
# From its first to its last sound above a tenth of its peak, the speech as played lasts what
# the WAV does.
read -r source_s played_s < <(python3 - speech.wav out.raw <<'PY'
import array, sys, wave
def extent(values, rate):
    top = max(abs(v) for v in values) / 10
    loud = [i for i, v in enumerate(values) if abs(v) > top]
    return (loud[-1] - loud[0]) / rate
with wave.open(sys.argv[1]) as w:
    source = array.array("h", w.readframes(w.getnframes())); rate = w.getframerate()
print(extent(source, rate), extent(array.array("h", open(sys.argv[2], "rb").read()), 48000))
PY
)
python3 -c "import sys; sys.exit(abs($played_s - $source_s) <= 0.02 * $source_s)" &&
  fail "the speech plays for $played_s s, not $source_s s"

# Dropped with another file after it: the first is converted and loaded, the second left alone.
rm -rf "$XDG_CACHE_HOME"
launch
"$drop" "$window" speech.wav demo.snd || fail "the window took no drop"
expect_title "sampler8 - speech.wav, converted"
expect_converted "$work/speech.wav"
expect_screen dropped key:F4 "text:$cached" key:Enter
send key:Esc
expect_exit 25

# A sound file, and raw samples, dropped: typed at F4 as they are, nothing converted.
for name in demo.snd raw.bin; do
  rm -rf "$XDG_CACHE_HOME"
  launch
  "$drop" "$window" "$name" || fail "the window took no drop of $name"
  expect_title "sampler8 - $name"
  expect_screen "dropped-$name" key:F4 "text:$work/$name" key:Enter
  [ ! -e "$XDG_CACHE_HOME/sampler8" ] && [ ! -s "$work/stderr" ] || fail "$name was converted"
  send key:Esc
  expect_exit 25
done

# At the load prompt a drop types nothing and converts nothing.
rm -rf "$XDG_CACHE_HOME"
launch
send key:F4
"$drop" "$window" speech.wav || fail "the window took no drop at the prompt"
sleep 0.5
expect_screen at-prompt key:F4
[ ! -e "$cached" ] && [ ! -s "$work/stderr" ] || fail "a drop at the prompt was taken: $(cat "$work/stderr")"
send key:Enter key:Esc
expect_exit 25

# Clipping is counted on the same line.
# The speech at twice its level as a float WAV, which keeps values beyond full scale.
python3 - <<'PY'
import array, struct, wave
with wave.open("speech.wav") as w:
    rate, source = w.getframerate(), array.array("h", w.readframes(w.getnframes()))
top = max(abs(v) for v in source)
samples = array.array("f", (2.0 * v / top for v in source)).tobytes()
fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
open("hot.wav", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
launch -- hot.wav
expect_title "sampler8 - hot.wav, converted"
grep -qE "^sampler8: hot.wav converted to rate code 203 \(22096 Hz\), [0-9]+ samples, 2\.[0-9]+ s, clipped [1-9][0-9]* samples \(the source peaks at \+6\.0 dBFS\): $XDG_CACHE_HOME/sampler8/hot.wav-[0-9a-f]{12}.snd\$" "$work/stderr" ||
  fail "a clipped conversion told: $(cat "$work/stderr")"
send key:Esc
expect_exit 25

# A symlink put in the cache folder is replaced, not followed; a cache folder that cannot be made
# is told on one line, and the program starts with nothing loaded.
mkdir -p "$XDG_CACHE_HOME/sampler8"
echo victim >victim
ln -s "$work/victim" "$cached"
launch -- speech.wav
expect_title "sampler8 - speech.wav, converted"
[ "$(cat victim)" = victim ] && [ ! -L "$cached" ] || fail "the symlink in the cache was followed"
send key:Esc
expect_exit 25
launch XDG_CACHE_HOME="$work/victim" -- speech.wav
expect_title "sampler8 - cannot convert speech.wav: cannot make the cache folder: Not a directory"
grep -qx "sampler8: cannot convert speech.wav: cannot make the cache folder: Not a directory" "$work/stderr" ||
  fail "an unusable cache gave: $(cat "$work/stderr")"
send key:Esc
expect_exit 25

# A FIFO is not looked into (that would wait for a writer): it goes to F4 as named, which refuses it.
mkfifo pipe.wav
launch -- pipe.wav
expect_screen fifo key:F4 text:pipe.wav key:Enter
send key:Esc
expect_exit 25
