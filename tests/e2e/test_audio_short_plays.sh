#!/usr/bin/env bash
# Plays of a 500 Hz tone at rate code 132, short and long, from rest and just after the output has
# come to rest, through SDL's file audio driver and, where a private sound server can be started,
# through that server: each play comes out whole, with no run of exact zeros inside it, and lasts
# as long as its samples.
source "$(dirname "$0")/audio_lib.sh"

# The cases in the order played: the right mark's column (the left mark stays at 0, a column is
# 100 samples, and the player plays whole paragraphs of 16) and the seconds of silence before the
# play, beside the redraw after the play before (about 0.35 s) and, when the mark moves, the click.
# The output rests once 0.2 s of exact silence has gone out, and the level a play leaves takes up
# to 0.16 s to decay to that: a play right after another starts about when the output comes to
# rest, one after a click some tenths of a second into the rest, one 2 s later long after it.
cases=(
  "3 0"     # 288 samples, the first sound since the program started
  "3 0"     # 288 samples, right after
  "1 2"     # 96 samples
  "3 0"     # 288 samples
  "1 0"     # 96 samples
  "200 2"   # 20,000 samples, 2.1 s
  "3 0"     # 288 samples
)
period_s=$(python3 -c 'print(125 / 1193182)')

# 255,984 samples of a 500 Hz tone.
write_tone "$work/tone.snd" 500 255984

played_samples() { echo $(($1 * 100 / 16 * 16)); }

# Loads the tone and plays the cases: play_cases [VARIABLE=VALUE...] for the program's environment.
# Each play is given `after_play_s` more to be heard out: a server plays a sound a few tenths of a
# second after the program has played it, and a key (the next F1, the quit) silences what it still
# holds.
after_play_s=0
play_cases() {
  launch "$@"
  keys F4
  sleep 0.3
  typed tone.snd
  keys Return
  sleep 1
  local column pause mark=""
  for case in "${cases[@]}"; do
    read -r column pause <<<"$case"
    if [ "$column" != "$mark" ]; then
      # A click during the redraw after a play is not seen: the redraw first, and the button held
      # a moment.
      [ -n "$mark" ] && sleep 0.6
      xdotool mousemove --window "$window" "$(window_x "$column")" "$(window_y 150)" mousedown 3 sleep 0.05 mouseup 3
      sleep 0.1
      mark=$column
    fi
    sleep "$pause"
    keys F1
    sleep "$(python3 -c "print($(played_samples "$column") * $period_s + 0.05 + $after_play_s)")"
  done
  sleep 0.3
  quit_program
}

# Finds the plays in 48 kHz mono 16-bit output (frames of the tone set apart by more than 0.1 s of
# next to no change), checks each against its case and says what it found:
# check_plays FILE WHAT [MS], where up to MS of a play's start may be missed by the listener.
check_plays() {
  local expected=() report status=0 start_missed_ms=${3:-0}
  for case in "${cases[@]}"; do expected+=("$(played_samples "${case%% *}")"); done
  report=$(python3 - "$1" "$period_s" "$start_missed_ms" "${expected[@]}" <<'PY'
import array, sys
frames = array.array("h", open(sys.argv[1], "rb").read())
period = float(sys.argv[2])
start_missed_ms = float(sys.argv[3])
expected = [int(n) for n in sys.argv[4:]]
# A frame of the tone changes by more than this from the one before; the decay of the level a
# play leaves, and silence, change by less than 20.
moving = [i for i in range(1, len(frames)) if abs(frames[i] - frames[i - 1]) > 150]
plays = []
for i in moving:
    if plays and i - plays[-1][1] < 4800:
        plays[-1][1] = i
    else:
        plays.append([i, i])
report, ok = [], len(plays) == len(expected)
if not ok:
    report.append(f"{len(plays)} plays heard, not {len(expected)}")
for (first, last), samples in zip(plays, expected):
    length_ms = (last - first) / 48
    # From the step of the first sample to that of the last, samples - 1 periods of 125 clocks of
    # 1,193,182 Hz, within a third of a millisecond: a step near the tone's crest may change too
    # little to be told.
    want_ms = (samples - 1) * period * 1000
    zeros = longest = 0
    for f in frames[first:last]:
        zeros = zeros + 1 if f == 0 else 0
        longest = max(longest, zeros)
    whole = want_ms - start_missed_ms - 0.33 <= length_ms <= want_ms + 0.33 and longest < 2
    ok = ok and whole
    report.append(f"{samples} samples: {length_ms:.2f} ms (expected {want_ms:.2f}), "
                  f"longest run of zeros {longest} frames{'' if whole else ' <- broken'}")
print("; ".join(report))
sys.exit(0 if ok else 1)
PY
) || status=$?
  echo "$2: $report"
  return "$status"
}

# The cases through a private sound server, heard on its null sink: heard_through_server TRY. Each
# play goes to a stream of its own, and the sink's monitor misses up to 10 ms of a stream's start,
# pacat's too.
heard_through_server() {
  parec -d null.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=10 >"$work/server.raw" &
  local recorder_pid=$!
  sleep 0.5
  after_play_s=0.8 play_cases SDL_AUDIODRIVER=pulseaudio
  sleep 0.2
  kill "$recorder_pid"
  check_plays "$work/server.raw" "sound server, try $1" 10
}

broken=""
start_x
cd "$work"
play_cases SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
check_plays "$work/out.raw" "file driver" || broken+="file driver "

if [ -x "$sound_server" ] && command -v pulseaudio >/dev/null && command -v parec >/dev/null; then
  eval "$("$sound_server" start "$work/server")"
  trap '"$sound_server" stop "$work/server"; cleanup' EXIT
  # The server's stream keeps less than a period, and now and then, when the machine is busy, it
  # runs out of it for 2.5 ms while the program's queue still holds sound: a second try, so that
  # only a play broken every time fails.
  heard_through_server 1 || heard_through_server 2 || broken+="sound server "
else
  echo "sound server: not tried (no $sound_server, or no pulseaudio and parec)"
fi
[ -z "$broken" ] || fail "a play came out broken through the $broken"
