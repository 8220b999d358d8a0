#!/usr/bin/env bash
# The browser version in headless Chromium: first frame, CPU at rest, key-to-sound latency.
set -euo pipefail
python3 "$(dirname "$0")/web/web_page.py" "${1:-build}"
