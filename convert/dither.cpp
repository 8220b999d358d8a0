#include "convert/dither.h"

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
// library rounding call per sample cost more than the dither itself. The bound comes first in
// std::max so that a NaN (a sum of huge values that overflowed in the mix or the resampler) gives
// 0, not a cast of NaN, which has no value.
uint8_t to_byte(float steps) { return uint8_t(std::min(255.0f, std::max(0.0f, steps + 128.5f))); }

// Triangular noise of +-1 step for sample `index`: the difference of two uniform values, the
// halves of a 32-bit hash of the index (lowbias32, a bijection that mixes every bit into every
// other). Noise that depends on the index alone is the same however the signal came in blocks,
// and the loop over a block vectorises.
float triangular_steps(uint32_t index) {
  uint32_t bits = index;
  bits ^= bits >> 16;
  bits *= 0x7FEB352Du;
  bits ^= bits >> 15;
  bits *= 0x846CA68Bu;
  bits ^= bits >> 16;
  return (float(bits >> 16) - float(bits & 0xFFFF)) * (1.0f / 65536.0f);
}

// A sample in 8-bit steps, not yet rounded: from the signal, or from a byte that holds it exactly.
float steps_of(float value) { return value * steps_per_unit; }
float steps_of(uint8_t byte) { return float(byte) - 128.0f; }

// Samples `first` onwards; built into each caller, with that caller's instruction set.
template <typename Sample>
[[gnu::always_inline]] inline void dither(const Sample* from, size_t first, size_t count, uint8_t* to) {
  const uint32_t start = uint32_t(first);
  for (uint32_t i = 0; i < uint32_t(count); ++i) to[i] = to_byte(steps_of(from[i]) + triangular_steps(start + i));
}

// The hash's 32-bit multiplies have no single SSE2 instruction: with AVX2 the loop over the
// signal takes less than half the time. Every step of it is exact, so the bytes are the same on
// either path. Only x86-64 has the two to choose from (WebAssembly has one build).
#if defined(__x86_64__)
#define WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define WITH_AVX2_CLONE
#endif
WITH_AVX2_CLONE void dither_signal(const float* signal, size_t first, size_t count, uint8_t* to) {
  dither(signal, first, count, to);
}

// Samples beyond full scale (-1..1), which the bytes can hold only at their ends; the dither's
// own overshoot at a full-scale peak is not counted.
size_t count_clipped(const float* signal, size_t count) {
  size_t clipped = 0;
  for (size_t i = 0; i < count; ++i) {
    const float steps = steps_of(signal[i]);
    clipped += size_t(steps > steps_per_unit || steps < -steps_per_unit);
  }
  return clipped;
}

}  // namespace

void quantize(Quantizer& quantizer, const float* signal, size_t count) {
  std::vector<uint8_t>& samples = quantizer.samples;
  const size_t start = samples.size();
  samples.resize(start + count);
  uint8_t* to = samples.data();
  quantizer.clipped += count_clipped(signal, count);
  if (quantizer.on_grid && on_8bit_grid(signal, count)) {
    for (size_t i = 0; i < count; ++i) to[start + i] = to_byte(steps_of(signal[i]));
    return;
  }
  if (quantizer.on_grid) {
    // The signal is finer after all: what came so far is dithered too, from its bytes.
    quantizer.on_grid = false;
    dither(to, 0, start, to);
  }
  dither_signal(signal, start, count, to + start);
}
