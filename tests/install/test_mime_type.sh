#!/usr/bin/env bash
# The sound file's type, installed beside the system's own types, passes update-mime-database
# and is told by its signature: a file with the 16-byte header is audio/x-sampler8 whatever its
# name (but one that another type's extension claims), and a Sun/NeXT .snd made by sox stays
# audio/basic.
#   usage: test_mime_type.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d "$build_dir/mime-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/share/mime/packages" "$work/home" "$work/files"
cp "$source_dir/data/sampler8.xml" "$work/share/mime/packages/"
update-mime-database "$work/share/mime" || fail "update-mime-database refused the type"
[ -s "$work/share/mime/audio/x-sampler8.xml" ] || fail "update-mime-database made no audio/x-sampler8"

files=$work/files
cp "$source_dir/samples/demo.snd" "$files/demo.snd"
cp "$files/demo.snd" "$files/demo"
printf '\xff\x55\xff\xaa\xff\x55\xff\xaa\x08\x00\0\0\0\0\0\0' >"$files/header-only.snd"
sox -n -r 8000 -c 1 "$files/sun.snd" synth 0.2 sine 440
sox -n -r 8000 -c 1 -e signed -b 8 "$files/sun-8bit.au" synth 0.2 sine 440

type_of() {
  XDG_DATA_DIRS="$work/share:/usr/share" XDG_DATA_HOME="$work/home" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}

# file | type
cases=(
  "demo.snd|audio/x-sampler8"
  "demo|audio/x-sampler8"
  "header-only.snd|audio/x-sampler8"
  "sun.snd|audio/basic"
  "sun-8bit.au|audio/basic"
)
for case in "${cases[@]}"; do
  IFS='|' read -r file expected <<<"$case"
  got=$(type_of "$files/$file")
  [ "$got" = "$expected" ] || fail "$file is $got, expected $expected"
done
