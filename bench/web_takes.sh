#!/usr/bin/env bash
# Takes in a hidden and in a frozen browser page: how much of a 10 s take's tone each holds.
set -euo pipefail
python3 "$(dirname "$0")/web/web_takes.py" "${1:-build}"
