#include "tools/convert/dither.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float steps_per_unit = 128.0f;

bool on_8bit_grid(const std::vector<float>& signal) {
  for (float value : signal) {
    float steps = value * steps_per_unit;
    if (steps != std::nearbyint(steps) || steps < -128.0f || steps > 127.0f) return false;
  }
  return true;
}

// Rounds half up by truncating a value made positive, which the compiler does in registers; a
// library rounding call per sample cost more than the dither itself.
uint8_t to_byte(float steps) { return uint8_t(std::min(std::max(steps + 128.5f, 0.0f), 255.0f)); }

// xorshift64*: plenty for dither, and the same numbers on every machine.
struct DitherNoise {
  uint64_t state = 0x9E3779B97F4A7C15ull;
};

// The difference of two uniform values in -1..1 steps, both taken from one 64-bit draw: its top
// 24 bits and the 24 below them.
float triangular_steps(DitherNoise& noise) {
  noise.state ^= noise.state >> 12;
  noise.state ^= noise.state << 25;
  noise.state ^= noise.state >> 27;
  const uint64_t bits = noise.state * 0x2545F4914F6CDD1Dull;
  return (float(bits >> 40) - float((bits >> 16) & 0xFFFFFF)) * (1.0f / float(1 << 24));
}

}  // namespace

std::vector<uint8_t> to_unsigned_8bit(const std::vector<float>& signal) {
  std::vector<uint8_t> samples(signal.size());
  if (on_8bit_grid(signal)) {
    for (size_t i = 0; i < signal.size(); ++i) samples[i] = to_byte(signal[i] * steps_per_unit);
    return samples;
  }
  DitherNoise noise;
  const float* from = signal.data();
  uint8_t* to = samples.data();
  for (size_t i = 0; i < signal.size(); ++i) to[i] = to_byte(from[i] * steps_per_unit + triangular_steps(noise));
  return samples;
}
