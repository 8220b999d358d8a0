#!/usr/bin/env bash
# A take that sampler8 left registered when it was killed is kept by the converter's next start,
# once, under its recovered name and with the mode it was to have, however that start is itself
# killed: SIGKILL at each step of the recovery leaves the start after it to finish the work,
# without a word of a take lost.
# Usage: test_take_recovery.sh PATH_TO_SAMPLER8_CONVERT
set -uo pipefail
source "$(dirname "$0")/lib.sh"
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "SKIP: the kills need strace"
  exit 0
fi
export XDG_STATE_HOME=$work/state
head -c 100 /dev/zero >in.raw
convert_once() { "$convert" to-audio --rate-code 100 in.raw out.wav; }

# A take of 5000 samples in its private temporary file, registered by a run that has ended, to
# be kept with mode 0644.
register_take() {
  rm -rf music state
  mkdir -p music state/sampler8
  chmod 700 state/sampler8
  python3 - "$work" <<'PY'
import os, sys
music = os.path.join(sys.argv[1], "music")
part = os.path.join(music, ".sampler8-abcdef.part")
with open(part, "wb") as f:
    f.write(bytes([0xFF, 0x55, 0xFF, 0xAA] * 2 + [8, 132] + [0] * 6) + bytes([0x80]) * 5000)
os.chmod(part, 0o600)
info = os.stat(part)
fields = ["sampler8 take 1", part, os.path.join(music, "keep.snd"), "keep.snd", "132", "999999", "1",
          str(info.st_dev), str(info.st_ino), "644"]
with open(os.path.join(sys.argv[1], "state", "sampler8", "take-abcdef"), "wb") as f:
    f.write(b"".join(field.encode() + b"\0" for field in fields))
PY
}

for step in renameat2 fchmod fsync unlinkat; do
  register_take
  {
    strace -f -qq -o /dev/null -e inject="$step":signal=KILL:when=1 "$convert" to-audio --rate-code 100 in.raw out.wav \
      >/dev/null 2>&1
  } 2>/dev/null  # and the shell's word of the kill
  convert_once >/dev/null 2>err.txt
  kept=(music/keep\ \(recovered\ *\).snd)
  [ "$(ls -A music | wc -l)" = 1 ] && [ -f "${kept[0]}" ] || fail "killed at $step: music holds $(ls -A music)"
  [ "$(stat -c %a "${kept[0]}" 2>/dev/null)" = 644 ] || fail "killed at $step: kept with mode $(stat -c %a "${kept[0]}")"
  [ "$(stat -c %s "${kept[0]}" 2>/dev/null)" = 5016 ] || fail "killed at $step: kept $(stat -c %s "${kept[0]}") bytes"
  [ -z "$(ls -A state/sampler8)" ] || fail "killed at $step: the register still holds $(ls -A state/sampler8)"
  ! grep -q "lost" err.txt || fail "killed at $step: $(cat err.txt)"
done

report_failures "a recovery killed at any step is finished by the next start"
