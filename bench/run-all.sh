#!/usr/bin/env bash
# Runs every benchmark and prints its figures: the programs built from bench/*.cpp, then the
# benchmarks of the real binary (bench/*.sh, bench/*.py), each given the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
for source in "$here"/*.cpp; do
  [ -e "$source" ] || continue
  name=$(basename "$source" .cpp)
  echo "== $name"
  "$build/bench/$name"
done
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = run-all.sh ] && continue
  echo "== $(basename "$script" .sh)"
  bash "$script" "$build"
done
for script in "$here"/*.py; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script" .py)"
  python3 "$script" "$build"
done
