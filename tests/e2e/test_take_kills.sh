#!/usr/bin/env bash
# A take over an existing file survives SIGKILL at any moment: at random moments of takes of
# random lengths (the first instant and the stop key's final writes among them), the next start
# keeps what was recorded as "keep (recovered DATE TIME).snd" beside it, with the header of rate
# code 132 and at least the take less 0.5 s of the fed 1000 Hz tone, says so on stderr and in the
# window title, and clears the register; keep.snd stays the old file byte for byte, or, killed
# once the take was in place, is the complete take. Then the same for SIGSEGV sent mid-take; and
# with two programs recording at once, the kill of one has the next start keep its take only,
# while the other's goes on and is saved as usual.
# KILLS (default 20) sets how many kills; the figures go to stdout (bench/take_recovery.sh).
source "$(dirname "$0")/audio_lib.sh"

kills=${KILLS:-20}
rate_hz=$(python3 -c "print(1193182 / 125)")

# 300 s of input, 16-bit mono at 48 kHz: 1000 Hz at a quarter of full scale.
python3 - "$work/input.raw" <<'PY'
import array, math, sys
frames = array.array("h", (round(8192 * math.sin(2 * math.pi * 1000 * n / 48000)) for n in range(48)))
(frames * 300000).tofile(open(sys.argv[1], "wb"))
PY
old_sound="an older sound, kept byte for byte"
printf %s "$old_sound" >"$work/keep.snd"

start_x
cd "$work"

now() { date +%s.%N; }

# Judges the folder after a kill `take_s` seconds into a take, as the next start left it: prints
# "kept_s take_s" of the recovered file (or of keep.snd, when the take was in place before the
# kill), and removes it for the next round.
judge() {
  python3 - "$work" "$1" "$2" "$rate_hz" <<'PY'
import math, os, re, sys
work, take_s, case, rate = sys.argv[1], float(sys.argv[2]), sys.argv[3], float(sys.argv[4])
def bad(why):
    sys.exit(f"{case}: {why}")
header = bytes([0xFF, 0x55, 0xFF, 0xAA] * 2 + [8, 132, 0, 0, 0, 0, 0, 0])
names = os.listdir(work)
kept = [n for n in names if re.fullmatch(r"keep \(recovered \d{4}-\d\d-\d\d \d\d:\d\d\)\.snd", n)]
parts = [n for n in names if n.endswith(".part")]
if parts: bad(f"temporary files left: {parts}")
register = os.path.join(work, "state", "sampler8")
if os.path.isdir(register) and os.listdir(register): bad("the register was not cleared")
old = open(os.path.join(work, "keep.snd"), "rb").read()
if kept:
    if old != b"an older sound, kept byte for byte": bad("keep.snd is no longer the old file")
    path = os.path.join(work, kept[0])
elif old.startswith(header):
    path = os.path.join(work, "keep.snd")  # the take was in place before the kill
else:
    path = None
if path is None:
    if take_s > 0.5: bad(f"nothing was recovered of a take {take_s:.2f} s long")
    print(f"0 {take_s}")
    sys.exit()
data = open(path, "rb").read()
if data[:16] != header: bad(f"header {data[:16].hex()}")
samples = [v - 128 for v in data[16:]]
# The tone from where capture first delivered it: a 1000 Hz sine, measured by a DFT.
first = next((i for i, v in enumerate(samples) if abs(v) > 8), len(samples))
tone = samples[first:]
kept_s = len(tone) / rate
if kept_s < take_s - 0.5: bad(f"{kept_s:.3f} s of the tone kept of a take {take_s:.3f} s long")
if len(tone) > rate * 0.1:
    turn = 2 * math.pi * 1000 / rate
    re_ = sum(v * math.cos(turn * n) for n, v in enumerate(tone))
    im = sum(v * math.sin(turn * n) for n, v in enumerate(tone))
    level = 2 * math.hypot(re_, im) / len(tone)
    if abs(level - 32) > 4: bad(f"the kept take holds 1000 Hz {level:.1f} steps strong, not the tone")
if path.endswith(").snd"): os.remove(path)
else: open(path, "wb").write(b"an older sound, kept byte for byte")
print(f"{kept_s} {take_s}")
PY
}

# After a start, stderr and the title say what was kept, unless nothing was.
expect_told() {
  if ls "$work" | grep -q 'recovered'; then
    grep -q "a recording to keep.snd was cut short at [0-9.]* s: it is kept as $work/keep (recovered" \
      "$work/stderr" || fail "$1: stderr says $(cat "$work/stderr")"
    xprop -id "$window" WM_NAME | grep -q "a recording cut short is kept as keep (recovered" ||
      fail "$1: the title is $(xprop -id "$window" WM_NAME)"
  fi
}

# Random moments: seconds into the take, and for some the stop key sent a moment before the kill.
mapfile -t moments < <(python3 - "$kills" <<'PY'
import random, sys
count = int(sys.argv[1])
for i in range(count):
    if i == 0: print("0 -")
    elif i % 5 == 1: print(f"{random.uniform(0.5, 3):.3f} {random.uniform(0, 0.05):.3f}")
    else: print(f"{random.uniform(0.05, 5):.3f} -")
PY
)

figures=()
launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
for i in "${!moments[@]}"; do
  read -r take_s stop_before <<<"${moments[$i]}"
  to_record_prompt keep.snd 132
  keys Return
  began=$(now)
  sleep "$take_s"
  if [ "$stop_before" != - ]; then
    keys space
    sleep "$stop_before"
  fi
  ended=$(now)
  kill -KILL "$program_pid"
  expect_exit 137
  launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
  expect_told "kill $i"
  taken=$(python3 -c "print($ended - $began)")
  figure=$(judge "$taken" "kill $i at ${moments[$i]}") || fail "kill $i"
  figures+=("$figure")
done
quit_program

python3 - "${figures[@]}" <<'PY'
import sys
pairs = [tuple(map(float, f.split())) for f in sys.argv[1:]]
judged = [(k, t) for k, t in pairs if t > 0.5]
print(f"kills: {len(pairs)}; smallest kept fraction of a take over 0.5 s: "
      f"{min((k / t for k, t in judged), default=1):.3f}; largest loss: {max(t - k for k, t in pairs):.3f} s")
PY

# A crash: SIGSEGV sent mid-take ends the program at once, and the take survives as for SIGKILL.
launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
to_record_prompt keep.snd 132
keys Return
began=$(now)
sleep 2
ended=$(now)
kill -SEGV "$program_pid"
expect_exit 139
launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
expect_told SIGSEGV
ls "$work" | grep -q recovered || fail "SIGSEGV: nothing was recovered"
judge "$(python3 -c "print($ended - $began)")" SIGSEGV >/dev/null || fail SIGSEGV
quit_program

# Two at once: B records other.snd while A records keep.snd; A is killed.
launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out-b.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
b_pid=$program_pid
b_window=$window
to_record_prompt other.snd 132
keys Return
# Another program while B runs: its window is the one that is not B's, once mapped.
launch_beside_b() {
  launch SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/input.raw"
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --classname '^sampler8$' | grep -vx "$b_window" | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$window"
}
launch_beside_b
to_record_prompt keep.snd 132
keys Return
began=$(now)
sleep 1.5
ended=$(now)
kill -KILL "$program_pid"
expect_exit 137
launch_beside_b
grep -q "a recording to keep.snd was cut short" "$work/stderr" || fail "two at once: stderr says $(cat "$work/stderr")"
grep -q "other.snd" "$work/stderr" && fail "two at once: stderr says $(cat "$work/stderr")"
[ -e other.snd ] && fail "two at once: the other take was saved before it ended: $(ls -A)"
[ "$(ls -A state/sampler8 | wc -l)" = 1 ] || fail "two at once: the register holds $(ls -A state/sampler8)"
quit_program
program_pid=$b_pid
window=$b_window
xdotool windowfocus --sync "$window"
keys space
sleep 1.5
quit_program
judge "$(python3 -c "print($ended - $began)")" "two at once" >/dev/null || fail "two at once"
[ "$(head -c 10 other.snd | od -An -tu1 | tr -s ' ')" = " 255 85 255 170 255 85 255 170 8 132" ] ||
  fail "two at once: other.snd is not the other take"
