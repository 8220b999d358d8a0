#!/usr/bin/env bash
# `cmake --install` puts every piece of the application in place: both programs, which answer
# --version, their man pages (clean for groff), the desktop entry (clean for
# desktop-file-validate), the icon as SVG and PNGs that are the SVG's own rendering, the sound
# file type, the demo sound and the documents.
#   usage: test_install_tree.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d "$build_dir/install-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$work/usr" >/dev/null
tree=$work/usr
expected=(
  bin/sampler8 bin/sampler8-convert
  share/man/man1/sampler8.1.gz share/man/man1/sampler8-convert.1.gz
  share/applications/sampler8.desktop share/metainfo/org.example.c_seed_6939b222.sampler8.metainfo.xml
  share/mime/packages/sampler8.xml
  share/icons/hicolor/scalable/apps/sampler8.svg
  share/sampler8/demo.snd
  share/doc/sampler8/README.md share/doc/sampler8/FIDELITY.md share/doc/sampler8/converter.md
  share/doc/sampler8/copyright share/doc/sampler8/changelog.gz
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/sampler8.png"); done
for file in "${expected[@]}"; do [ -s "$tree/$file" ] || fail "not installed: $file"; done
extra=$(cd "$tree" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "installed but not expected: $extra"

"$tree/bin/sampler8" --version | grep -qx 'sampler8 [0-9.]*' || fail "sampler8 --version: $("$tree/bin/sampler8" --version)"
cmp -s "$tree/share/sampler8/demo.snd" "$source_dir/samples/demo.snd" || fail "the demo sound differs"
grep -q 'MIT License' "$tree/share/doc/sampler8/copyright" || fail "no licence in copyright"

# Each page renders without a warning and says what a user needs to know.
for page in sampler8 sampler8-convert; do
  gzip -dc "$tree/share/man/man1/$page.1.gz" >"$work/$page.1"
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$work/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  # The footer names the version the program itself gives ("sampler8 0.1.0").
  head -1 "$work/$page.1" | grep -qF "\"$("$tree/bin/sampler8" --version)\"" ||
    fail "$page.1: the footer does not give the version: $(head -1 "$work/$page.1")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    grep -qx "\.SH $section" "$work/$page.1" || fail "$page.1 has no section $section"
  done
done
for section in KEYS MOUSE "RATE CODE" FILES ENVIRONMENT; do
  grep -qx "\.SH $section" "$work/sampler8.1" || fail "sampler8.1 has no section $section"
done

# The software centres' entry is valid and launches the desktop entry.
metainfo=$tree/share/metainfo/org.example.c_seed_6939b222.sampler8.metainfo.xml
# Nothing reported, not even what --pedantic adds (AppStream's lines are "I:", "W:", "E:", "P:").
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
grep -qE '^[IWEP]: ' <<<"$report" && fail "appstreamcli validate --pedantic: $report"
# Its screenshots are the project's own pictures in docs/, at their sizes.
shots=$(grep -o '<image type="source" width="640" height="480">[^<]*/docs/[^<]*\.png</image>' "$metainfo" | sed 's|.*/docs/||; s|</image>||' || true)
[ -n "$shots" ] || fail "the metainfo shows no screenshot of docs/"
[ "$(grep -c '<image' "$metainfo")" = "$(grep -c . <<<"$shots")" ] || fail "a screenshot is not a 640x480 picture of docs/"
for shot in $shots; do
  [ "$(identify -format '%wx%h' "$source_dir/docs/$shot")" = 640x480 ] || fail "docs/$shot is not a 640x480 picture"
done
[ "$(grep -c '<caption>' "$metainfo")" = "$(grep -c . <<<"$shots")" ] || fail "a screenshot has no caption"
grep -q '<launchable type="desktop-id">sampler8.desktop</launchable>' "$metainfo" ||
  fail "the metainfo launches no sampler8.desktop"

desktop=$tree/share/applications/sampler8.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=sampler8 %f' "$desktop" || fail "the desktop entry does not open a file with sampler8"
grep -qx 'Icon=sampler8' "$desktop" || fail "the desktop entry names another icon"

# The committed PNGs are what the icon script makes from the SVG.
"$source_dir/scripts/make-icons.sh" "$work/icons"
for size in "${sizes[@]}"; do
  png=$tree/share/icons/hicolor/${size}x${size}/apps/sampler8.png
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "the ${size}px icon is $(identify -format '%wx%h' "$png")"
  difference=$(compare -metric AE "$png" "$work/icons/${size}x${size}/sampler8.png" null: 2>&1 || true)
  [ "$difference" = 0 ] || fail "the ${size}px icon differs from the SVG's rendering in $difference pixels: run scripts/make-icons.sh"
done
for size in 48 256; do
  cmp -s "$source_dir/data/icons/${size}x${size}/sampler8.rgba" "$work/icons/${size}x${size}/sampler8.rgba" ||
    fail "the window's icon differs from the ${size}px icon: run scripts/make-icons.sh"
done
