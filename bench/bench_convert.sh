#!/usr/bin/env bash
# sampler8-convert against sox, in one run:
# - speed: a 30-second 44.1 kHz stereo WAV to a sound file at rate codes 132 and 230, against
#   sox doing the same mix, resampling, dither and cut, at its default (20-bit) quality and at its
#   16-bit one; median of interleaved runs;
# - time against the input's size past the cut (10 MB and 100 MB inputs);
# - quality of the resampler alone, before dither (tools/resample_probe): passband flatness to
#   0.45 of the output rate, and how far images and aliases of a tone stay below it;
# - the round trip of a 1 kHz tone at -1 dBFS to a sound file and back: SNR at the 8-bit limit,
#   beside sox's on the same job.
# Usage: bench/bench_convert.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build}")
convert=$build/tools/sampler8-convert
probe=$build/tools/resample_probe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
runs=11
source_hz=44100

rate_of() { awk -v r="$1" 'BEGIN { printf "%.4f", 1193182 / (257 - r) }'; }
# Microseconds, from the shell itself: no process started to tell the time.
now_us() { echo "${EPOCHREALTIME/./}"; }
median_ms() { sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1e3 }'; }

# Runs each command line given (one string each) in turn, `runs` times over, so that a busy
# moment of the machine falls on all of them alike; prints their median times in ms.
interleaved_medians() {
  local i command start
  for i in $(seq "$#"); do : >"times.$i"; done
  for _ in $(seq $runs); do
    i=0
    for command in "$@"; do
      i=$((i + 1))
      start=$(now_us)
      eval "$command" >/dev/null 2>&1
      echo $(($(now_us) - start)) >>"times.$i"
    done
  done
  for i in $(seq "$#"); do median_ms <"times.$i"; echo; done
}

# Least-squares fit of a tone of frequency F to the samples on standard input (one a line) at
# RATE Hz, over their middle 80 % (clear of the edges' transients). Prints the tone's amplitude
# and the rest, everything but the tone, in dB below it.
fit_tone() {
  awk -v f="$1" -v rate="$2" '
    { x[NR] = $1 }
    END {
      from = int(NR * 0.1); to = int(NR * 0.9); w = 2 * atan2(0, -1) * f / rate
      for (n = from; n <= to; n++) {
        c = cos(w * n); s = sin(w * n)
        cc += c * c; ss += s * s; cs += c * s; c1 += c; s1 += s; k += 1
        xc += x[n] * c; xs += x[n] * s; x1 += x[n]
      }
      # Normal equations for x = a cos + b sin + d, by Cramer.
      det = cc * (ss * k - s1 * s1) - cs * (cs * k - s1 * c1) + c1 * (cs * s1 - ss * c1)
      a = (xc * (ss * k - s1 * s1) - cs * (xs * k - s1 * x1) + c1 * (xs * s1 - ss * x1)) / det
      b = (cc * (xs * k - x1 * s1) - xc * (cs * k - s1 * c1) + c1 * (cs * x1 - xs * c1)) / det
      d = (cc * (ss * x1 - s1 * xs) - cs * (cs * x1 - c1 * xs) + xc * (cs * s1 - ss * c1)) / det
      for (n = from; n <= to; n++) {
        r = x[n] - a * cos(w * n) - b * sin(w * n) - d
        rest += r * r
      }
      amplitude = sqrt(a * a + b * b)
      printf "%.6f %.2f\n", amplitude, 10 * log(rest / k / (amplitude * amplitude / 2)) / log(10)
    }'
}

# A 2-second tone of F Hz at amplitude 0.5, float mono at the source rate, resampled to RATE.
resampled_tone() {
  sox -D -n -r $source_hz -c 1 -t f32 - synth 2 sine "$1" gain -6.0206 2>/dev/null |
    "$probe" $source_hz "$2" | od -An -v -tf4 -w4
}

echo "== speed: 30 s 44100 Hz stereo 16-bit WAV to a sound file, median of $runs runs"
sox -D -n -r $source_hz -c 2 -b 16 source.wav synth 30 sine 220 sine 1500-6000 gain -3
for code in 132 230; do
  hz=$(rate_of $code)
  sox_job="sox source.wav -t u8 out.raw channels 1 rate QUALITY $hz dither trim 0 255968s"
  mapfile -t ms < <(interleaved_medians "'$convert' to-sound source.wav out.snd --rate-code $code" \
    "${sox_job/QUALITY/-h}" "${sox_job/QUALITY/-m}")
  awk -v code=$code -v hz="$hz" -v ours="${ms[0]}" -v high="${ms[1]}" -v medium="${ms[2]}" 'BEGIN {
    printf "rate code %d (%.0f Hz): sampler8-convert %.1f ms; sox rate -h %.1f ms, ratio %.2f;", code, hz, ours, high, ours / high
    printf " sox rate -m %.1f ms, ratio %.2f\n", medium, ours / medium
  }'
done

echo "== time against input size, rate code 132 (the output is full after 4.7 MB of input)"
sox -D -n -r $source_hz -c 2 -b 16 ten.wav synth 56.7 sine 220 sine 1500-6000 gain -3
sox -D -n -r $source_hz -c 2 -b 16 hundred.wav synth 567 sine 220 sine 1500-6000 gain -3
mapfile -t ms < <(interleaved_medians "'$convert' to-sound ten.wav out.snd --rate-code 132" \
  "'$convert' to-sound hundred.wav out.snd --rate-code 132")
awk -v small="${ms[0]}" -v big="${ms[1]}" -v a="$(stat -c %s ten.wav)" -v b="$(stat -c %s hundred.wav)" 'BEGIN {
  printf "%.0f MB input %.1f ms, %.0f MB input %.1f ms, ratio %.2f\n", a / 1e6, small, b / 1e6, big, big / small
}'

echo "== resampling alone from $source_hz Hz, before dither"
for code in 132 230; do
  hz=$(rate_of $code)
  flat=0
  worst=-999
  for fraction in 0.02 0.1 0.2 0.3 0.4 0.45; do
    tone=$(awk -v f=$fraction -v r="$hz" 'BEGIN { printf "%.1f", f * r }')
    read -r amplitude rest < <(resampled_tone "$tone" "$hz" | fit_tone "$tone" "$hz")
    flat=$(awk -v a="$amplitude" -v m="$flat" 'BEGIN { d = 20 * log(a / 0.5) / log(10); if (d < 0) d = -d; print (d > m ? d : m) }')
    worst=$(awk -v r="$rest" -v m="$worst" 'BEGIN { print (r > m ? r : m) }')
  done
  # Tones the output rate cannot hold must vanish, not come back as aliases (their level over the
  # middle 80 %, clear of the edges' transients).
  alias=-999
  for tone in $(awk -v r="$hz" 'BEGIN { n = r / 2; if (n * 1.05 < 22050) for (f = n * 1.05; f < 22050; f *= 1.6) printf "%.1f ", f }'); do
    level=$(resampled_tone "$tone" "$hz" | awk '{ x[NR] = $1 } END {
      for (n = int(NR * 0.1); n <= int(NR * 0.9); n++) { s += x[n] * x[n]; k++ }
      printf "%.1f", 10 * log(s / k / 0.125) / log(10)
    }')
    alias=$(awk -v l="$level" -v m="$alias" 'BEGIN { print (l > m ? l : m) }')
  done
  awk -v code=$code -v hz="$hz" -v flat="$flat" -v worst="$worst" -v alias="$alias" 'BEGIN {
    printf "rate code %d (%.0f Hz): passband to 0.45 of the rate flat within %.4f dB;", code, hz, flat
    printf " all but the tone %.1f dB down", -worst
    if (alias > -999) printf "; tones above half the rate come out %.1f dB down", -alias
    printf "\n"
  }'
done

echo "== round trip of a 1 kHz tone at -1 dBFS through 8 bits"
sox -D -n -r $source_hz -c 1 -b 16 tone.wav synth 3 sine 1000 gain -1
for code in 132 230; do
  hz=$(rate_of $code)
  "$convert" to-sound tone.wav tone.snd --rate-code $code 2>/dev/null
  "$convert" to-audio tone.snd ours.wav 2>/dev/null
  sox tone.wav -t u8 -c 1 theirs.raw rate "$hz" dither
  # Both judged at the nominal rate the samples were made for (the WAV says it in whole Hz).
  read -r _ ours < <(sox ours.wav -t f32 - | od -An -v -tf4 -w4 | fit_tone 1000 "$hz")
  read -r _ theirs < <(sox -t u8 -r "$hz" -c 1 theirs.raw -t f32 - | od -An -v -tf4 -w4 | fit_tone 1000 "$hz")
  awk -v code=$code -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    printf "rate code %d: SNR sampler8-convert %.2f dB, sox %.2f dB\n", code, -ours, -theirs
  }'
done
