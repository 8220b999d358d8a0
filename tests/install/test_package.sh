#!/usr/bin/env bash
# The .deb that `make package` makes passes Debian's own checks: lintian reports no error and no
# warning (its notes are shown).
#   usage: test_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
build_dir=$2
work=$(mktemp -d "$build_dir/package-work.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
status=0
lintian --fail-on error,warning --display-info "$work"/sampler8_*.deb >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" = 0 ] || { echo "FAIL: lintian reported errors or warnings" >&2; exit 1; }
