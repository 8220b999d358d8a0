#!/usr/bin/env bash
# Every kind of output name is written safely: a regular file replaced whole with its mode, a
# symlink written through, a hard-linked name renamed over, a file in a read-only folder, a long
# name, a FIFO and a device written in place, and an output that is the input refused before
# anything is written; what a killed conversion left is swept.
# Usage: test_outputs.sh PATH_TO_SAMPLER8_CONVERT
set -euo pipefail
source "$(dirname "$0")/lib.sh"
# Its read-only folders must be made writable again to be removed.
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"

sox -D -n -r 9545 -c 1 -b 8 -e unsigned-integer tone.wav synth 0.2 sine 440
"$convert" to-sound tone.wav tone.snd 2>/dev/null
# What a correct to-sound of tone.wav gives, and a file that is something else.
expected=tone.snd
old() { echo "old contents" >"$1"; }
is_expected() { cmp -s "$1" "$expected"; }

# A new file gets the mode a plainly created file gets (umask 022 here).
umask 022
"$convert" to-sound tone.wav new.snd 2>/dev/null
is_expected new.snd || fail "new file: wrong contents"
[ "$(stat -c %a new.snd)" = 644 ] || fail "new file: mode $(stat -c %a new.snd), wanted 644"

# An existing private file stays private.
old private.snd
chmod 600 private.snd
"$convert" to-sound tone.wav private.snd 2>/dev/null
is_expected private.snd || fail "0600 file: not replaced"
[ "$(stat -c %a private.snd)" = 600 ] || fail "0600 file: mode became $(stat -c %a private.snd)"

# A symlink is written through: the link stays, its target gets the new contents.
mkdir -p store
old store/real.snd
ln -s store/real.snd link.snd
"$convert" to-sound tone.wav link.snd 2>/dev/null
[ -L link.snd ] || fail "symlink: replaced by a file"
is_expected store/real.snd || fail "symlink: target not written"

# A hard-linked name is replaced by a rename like any other: its other names keep the old file.
old first.snd
ln first.snd second.snd
"$convert" to-sound tone.wav first.snd 2>/dev/null
is_expected first.snd || fail "hard link: the name given did not get the new contents"
[ "$(cat second.snd)" = "old contents" ] || fail "hard link: the other name lost the old contents"
[ "$(stat -c %h second.snd)" = 1 ] || fail "hard link: the other name has $(stat -c %h second.snd) links"

# What a killed conversion left in the working folder: an empty temporary file is removed at the
# next start, one that holds data is kept and named.
: >.sampler8-AAAAAA.part
echo "half a sound" >.sampler8-BBBBBB.part
"$convert" to-sound tone.wav store/swept.snd 2>err.txt
[ ! -e .sampler8-AAAAAA.part ] || fail "leftovers: the empty temporary file is still there"
[ "$(cat .sampler8-BBBBBB.part)" = "half a sound" ] || fail "leftovers: the one with data changed"
grep -q "^sampler8-convert: .sampler8-BBBBBB.part: 13 bytes" err.txt || fail "leftovers: stderr '$(cat err.txt)'"
rm .sampler8-BBBBBB.part

# A name of 254 characters, the longest a folder entry takes but for one.
long=$(printf 'n%.0s' $(seq 250)).snd
"$convert" to-sound tone.wav "$long" 2>err.txt || fail "254-character name: $(cat err.txt)"
is_expected "$long" || fail "254-character name: wrong contents"

# A writable file in a folder its user may not write: root may write any folder, so this runs
# as nobody when the test runs as root.
mkdir locked
old locked/take.snd
chmod 666 locked/take.snd
chmod 555 locked
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_user[@]}" "$convert" to-sound tone.wav locked/take.snd 2>err.txt || fail "read-only folder: $(cat err.txt)"
is_expected locked/take.snd || fail "read-only folder: file not written"
[ -z "$(find locked -name '*.part')" ] || fail "read-only folder: temporary file left"
chmod 755 locked

# A FIFO is written in place and stays a FIFO (its reader gives up if nothing ever opens it).
mkfifo pipe.snd
timeout 20 cat pipe.snd >from_pipe.snd &
"$convert" to-sound tone.wav pipe.snd 2>/dev/null || fail "FIFO: exit $?"
wait || true
[ -p pipe.snd ] || fail "FIFO: replaced by a file"
is_expected from_pipe.snd || fail "FIFO: reader got the wrong bytes"

# FLAC is finished by rewriting its first block, which a FIFO cannot take: refused, not broken.
mkfifo pipe.flac
timeout 20 cat pipe.flac >/dev/null &
set +e
"$convert" to-audio tone.snd pipe.flac 2>err.txt
got=$?
set -e
wait || true
[ "$got" = 1 ] || fail "FLAC to a FIFO: exit $got, wanted 1"
grep -q "pipe.flac: cannot write: FLAC needs a file" err.txt || fail "FLAC to a FIFO: stderr '$(cat err.txt)'"

# An output that is the input, by its name, a symlink or a hard link, is refused and the input
# stays as it was. (to-audio needs an audio name, so its input here is named .wav.)
cp tone.snd sound.wav
ln -s tone.wav tone_link.wav
ln tone.wav tone_hard.wav
cp tone.wav tone.wav.orig
cp sound.wav sound.wav.orig
while IFS='|' read -r command input output original; do
  set +e
  "$convert" "$command" "$input" "$output" 2>err.txt
  got=$?
  set -e
  [ "$got" = 1 ] || fail "$command $input $output: exit $got, wanted 1"
  grep -qF "$output: is the input $input" err.txt || fail "$command $input $output: stderr '$(cat err.txt)'"
  cmp -s "$input" "$original" || fail "$command $input $output: the input changed"
done <<'CASES'
to-sound|tone.wav|tone.wav|tone.wav.orig
to-sound|tone.wav|tone_link.wav|tone.wav.orig
to-sound|tone.wav|tone_hard.wav|tone.wav.orig
to-audio|sound.wav|sound.wav|sound.wav.orig
CASES
cp tone.wav.orig tone.wav  # for the cases below, should the refusal have failed
[ -z "$(find . -name '*.part')" ] || fail "temporary files left behind: $(find . -name '*.part')"

# A break while a conversion writes from a stream removes its temporary file and ends the run
# as the signal does; the old file stays.
mkfifo stream.fifo
for signal in INT TERM HUP; do
  old broken.wav
  # A background job starts with SIGINT ignored; a terminal's Ctrl-C finds it caught.
  env --default-signal=INT "$convert" to-audio --rate-code 100 stream.fifo broken.wav 2>/dev/null &
  pid=$!
  exec 3>stream.fifo
  head -c 70000 /dev/zero >&3
  for _ in $(seq 100); do [ -n "$(find . -name '*.part')" ] && break || sleep 0.05; done
  kill -s "$signal" "$pid"
  status=0
  { wait "$pid" || status=$?; } 2>/dev/null  # and the shell's word of the signal
  exec 3>&-
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal while writing: exit $status"
  [ "$(cat broken.wav)" = "old contents" ] || fail "SIG$signal while writing: the old file changed"
  [ -z "$(find . -name '*.part')" ] || fail "SIG$signal while writing: left $(find . -name '*.part')"
  find . -name '*.part' -delete
done

# A device is written in place, never renamed over. Run in a private mount namespace with its own
# /dev, so that no real device is touched; it needs root.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  kind=$(unshare -m sh -c '
    mount -t tmpfs tmpfs /dev && mknod -m 666 /dev/null c 1 3 || exit
    "$1" to-sound tone.wav /dev/null 2>/dev/null || echo "conversion failed: exit $?"
    stat -c %F /dev/null' sh "$convert")
  [ "$kind" = "character special file" ] || fail "device: $kind"
else
  echo "SKIP: the device case needs root and mount namespaces"
fi

report_failures "every output written safely"
