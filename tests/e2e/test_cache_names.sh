#!/usr/bin/env bash
# Each audio source gets a cache file of its own: sources of one base name in other folders, names
# differing only in case or by a trailing dot, odd names; a hard link put in the cache is replaced,
# not written through. A conversion that fails (a cache folder that is a symlink, a full cache
# disk) is said on standard error and in the title, and the program goes on.
source "$(dirname "$0")/lib.sh"
convert=$build_dir/tools/sampler8-convert
export XDG_CACHE_HOME=$work/cache
cache=$XDG_CACHE_HOME/sampler8

start_x
cd "$work"
mkdir a b
sox -D -n -r 22050 -b 16 a/tone.wav synth 0.5 sine 440
sox -D -n -r 22050 -b 16 b/tone.wav synth 0.5 sine 1000
sox -D -n -r 22050 -b 16 Tone.wav synth 0.5 sine 660
sox -D -n -r 22050 -b 16 -t wav tone.wav. synth 0.5 sine 880
sox -D -n -r 22050 -b 16 ./-to\ ne.wav synth 0.5 sine 220
sox -D -n -r 22050 -b 16 -t wav ./- synth 0.5 sine 330

# source | its name in the title
sources=("a/tone.wav|tone.wav" "b/tone.wav|tone.wav" "Tone.wav|Tone.wav" "tone.wav.|tone.wav." "-to ne.wav|-to ne.wav" "-|-")
for case in "${sources[@]}"; do
  launch -- -- "${case%|*}"
  expect_title "sampler8 - ${case#*|}, converted"
  send key:Esc
  expect_exit 25
done
[ "$(ls "$cache" | wc -l)" = ${#sources[@]} ] || fail "the cache holds $(ls "$cache")"
for case in "${sources[@]}"; do
  source=${case%|*}
  "$convert" to-sound --quiet "./$source" reference.snd
  found=""
  for cached in "$cache"/*.snd; do cmp -s "$cached" reference.snd && found=$cached; done
  [ -n "$found" ] || fail "no cache file holds the conversion of $source"
  [ "$source" = a/tone.wav ] && entry=$found
done

# A hard link in the cache to a file of the user's is replaced by the next conversion; the file
# keeps what it held.
echo "the user's own" >own.txt
ln -f own.txt "$entry"
launch -- a/tone.wav
expect_title "sampler8 - tone.wav, converted"
send key:Esc
expect_exit 25
[ "$(cat own.txt)" = "the user's own" ] || fail "the hard link in the cache was written through"

# A cache folder that is a symlink is refused by its name.
mkdir -p elsewhere linked
ln -s "$work/elsewhere" linked/sampler8
launch XDG_CACHE_HOME="$work/linked" -- a/tone.wav
why="cannot convert a/tone.wav: $work/linked/sampler8: a symlink, refused: the cache folder must be a folder of its own"
expect_title "sampler8 - $why"
grep -qxF "sampler8: $why" "$work/stderr" || fail "a symlinked cache gave: $(cat "$work/stderr")"
send key:Esc
expect_exit 25

# A WAV whose header tells a rate of 0 is audio libsndfile cannot read: said, not loaded as raw
# samples.
printf 'RIFF\044\0\0\0WAVEfmt \020\0\0\0\001\0\001\0\0\0\0\0\0\0\0\0\002\0\020\0data\0\0\0\0' >rate0.wav
launch -- rate0.wav
expect_title "sampler8 - cannot convert rate0.wav: rate0.wav: cannot read: its header tells a rate or a channel count of 0"
send key:Esc
expect_exit 25

# A sound file dropped whose path the load prompt cannot hold is said in the title too.
deep=$work
while [ ${#deep} -lt 260 ]; do deep=$deep/$(head -c 60 /dev/zero | tr '\0' d); done
mkdir -p "$deep"
cp "$(dirname "$0")/../../samples/demo.snd" "$deep/demo.snd"
launch
"$build_dir/tests/e2e_xdnd_drop" "$window" "$deep/demo.snd" || fail "the window took no drop"
expect_title "sampler8 - the load prompt cannot take $deep/demo.snd"
send key:Esc
expect_exit 25

# A full cache disk: the title says so until another file loads, and nothing is left half-made.
if mkdir full && mount -t tmpfs -o size=64k tmpfs full 2>/dev/null; then
  trap 'umount "$work/full"; cleanup' EXIT
  mkdir -m 700 full/sampler8
  head -c 1M /dev/zero >full/filler 2>/dev/null || true
  launch XDG_CACHE_HOME="$work/full" -- a/tone.wav
  expect_title "sampler8 - cannot convert a/tone.wav: $work/full/sampler8/$(basename "$entry"): cannot write: No space left on device"
  [ -z "$(ls -A full/sampler8)" ] || fail "a full cache disk kept $(ls -A full/sampler8)"
  cp "$(dirname "$0")/../../samples/demo.snd" demo.snd
  send key:F4 text:demo.snd key:Enter
  expect_title "sampler8 - demo.snd"
  send key:Esc
  expect_exit 25
else
  echo "note: no tmpfs could be mounted (not root?): the full cache disk not tried"
fi
