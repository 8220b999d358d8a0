#!/usr/bin/env bash
# Builds the browser version with Debian's Emscripten into a folder of static files.
# Usage: scripts/build-web.sh BUILD_DIR [JOBS]   (the page is then in BUILD_DIR/site)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
# Debian's emcc runs its JavaScript tools with node, which finds Debian's acorn only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$root/web" -B "$build" -DSAMPLER8_WERROR=ON >/dev/null
cmake --build "$build" -j "${2:-8}"
