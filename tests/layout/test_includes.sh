#!/usr/bin/env bash
# Every arrow of the house points down: a source file includes headers of its own folder and of the
# layers below it, never one above or beside it. Highest first: the programs (app/, tools/), the
# system's code (viewer/ over sound/), the hosts (over their sound processing in host/audio/), the
# DOS services, the emulated PC, the one header the PC calls its host through (host.h), and the two
# libraries that know nothing of the emulated PC: the converter's core (convert/) over the files
# that keep a user's data (files/). The sound file's header record, plain data, is below them all.
# Usage: test_includes.sh SOURCE_DIR
set -euo pipefail
cd "$1"

# "RANK ROOM" of a path in the house, or nothing for one outside it (the tests, the benchmarks).
place() {
  case $1 in
    app/*) echo "90 app" ;;
    tools/*) echo "90 tools" ;;
    viewer/*) echo "80 viewer" ;;
    sound/sound_header.h) echo "5 sound/sound_header.h" ;;
    sound/*) echo "70 sound" ;;
    platform/host/host.h) echo "35 platform/host/host.h" ;;
    platform/host/audio/*) echo "55 platform/host/audio" ;;
    platform/host/desktop/*) echo "60 platform/host/desktop" ;;
    platform/host/web/*) echo "60 platform/host/web" ;;
    platform/host/scripted/*) echo "60 platform/host/scripted" ;;
    platform/dos/*) echo "50 platform/dos" ;;
    platform/pc/*) echo "40 platform/pc" ;;
    convert/*) echo "20 convert" ;;
    files/*) echo "10 files" ;;
  esac
}

test -f app/main.cpp || { echo "no house at $PWD"; exit 1; }
faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}

while IFS=: read -r file line text; do
  header=${text#*\"}
  header=${header%%\"*}
  read -r rank room <<<"$(place "$file")"
  if [ ! -f "$header" ]; then
    fault "$file:$line: includes \"$header\", which is no file of the house: name it from the top"
    continue
  fi
  read -r header_rank header_room <<<"$(place "$header")"
  if [ -z "${header_rank:-}" ]; then
    fault "$file:$line: $room includes $header, which is outside the house"
  elif [ "$header_room" != "$room" ] && [ "$header_rank" -ge "$rank" ]; then
    fault "$file:$line: $room includes $header of $header_room, which is not below it"
  fi
done < <(find app tools viewer sound platform convert files -name '*.cpp' -o -name '*.h' | sort |
  xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"')

# The system's code calls the platform's services and ports, never a host: the host is chosen at
# link time, below them.
if grep -Hn '#[[:space:]]*include[[:space:]]*"platform/host/' $(find viewer sound -name '*.cpp' -o -name '*.h'); then
  fault "viewer/, sound/: include a host"
fi

# The machine only counts time; the port bus owns its devices' reset. Neither calls the other but
# for the bus's spending of time.
if grep -Hn '#[[:space:]]*include[[:space:]]*"platform/pc/port_bus.h"' platform/pc/machine.h platform/pc/machine.cpp; then
  fault "platform/pc/machine: includes the port bus, which only spends the machine's time"
fi

if [ "$faults" -gt 0 ]; then
  echo "includes against the house's order: $faults"
  exit 1
fi
echo "every include points down"
