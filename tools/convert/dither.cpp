#include "tools/convert/dither.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float steps_per_unit = 128.0f;

bool on_8bit_grid(const float* signal, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    float steps = signal[i] * steps_per_unit;
    if (steps != std::nearbyint(steps) || steps < -128.0f || steps > 127.0f) return false;
  }
  return true;
}

// Rounds half up by truncating a value made positive, which the compiler does in registers; a
// library rounding call per sample cost more than the dither itself.
uint8_t to_byte(float steps) { return uint8_t(std::min(std::max(steps + 128.5f, 0.0f), 255.0f)); }

// xorshift64*: plenty for dither, and the same numbers on every machine. The difference of two
// uniform values in -1..1 steps, both taken from one 64-bit draw: its top 24 bits and the 24
// below them.
float triangular_steps(uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const uint64_t bits = state * 0x2545F4914F6CDD1Dull;
  return (float(bits >> 40) - float((bits >> 16) & 0xFFFFFF)) * (1.0f / float(1 << 24));
}

// A sample in 8-bit steps, not yet rounded: from the signal, or from a byte that holds it exactly.
float steps_of(float value) { return value * steps_per_unit; }
float steps_of(uint8_t byte) { return float(byte) - 128.0f; }

template <typename Sample>
void dither(uint64_t& noise_state, const Sample* from, size_t count, uint8_t* to) {
  uint64_t state = noise_state;  // in a register through the loop
  for (size_t i = 0; i < count; ++i) to[i] = to_byte(steps_of(from[i]) + triangular_steps(state));
  noise_state = state;
}

}  // namespace

void quantize(Quantizer& quantizer, const float* signal, size_t count) {
  std::vector<uint8_t>& samples = quantizer.samples;
  const size_t start = samples.size();
  samples.resize(start + count);
  uint8_t* to = samples.data();
  if (quantizer.on_grid && on_8bit_grid(signal, count)) {
    for (size_t i = 0; i < count; ++i) to[start + i] = to_byte(steps_of(signal[i]));
    return;
  }
  if (quantizer.on_grid) {
    // The signal is finer after all: what came so far is dithered too, from its bytes.
    quantizer.on_grid = false;
    dither(quantizer.noise_state, to, start, to);
  }
  dither(quantizer.noise_state, signal, count, to + start);
}
