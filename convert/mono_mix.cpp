#include "convert/mono_mix.h"

#include <cstdint>

namespace {

// `unit` is the value of a step of the samples as read. Mono and stereo, nearly every source,
// get loops of their own that the compiler vectorises.
template <typename Sample>
void mix(const Sample* values, size_t channels, size_t frames, float unit, float* mono) {
  if (channels == 1) {
    for (size_t frame = 0; frame < frames; ++frame) mono[frame] = float(values[frame]) * unit;
  } else if (channels == 2) {
    const float scale = unit * 0.5f;
    for (size_t frame = 0; frame < frames; ++frame) {
      mono[frame] = (float(values[2 * frame]) + float(values[2 * frame + 1])) * scale;
    }
  } else {
    const float scale = unit / float(channels);
    for (size_t frame = 0; frame < frames; ++frame, values += channels) {
      float sum = float(values[0]);
      for (size_t channel = 1; channel < channels; ++channel) sum += float(values[channel]);
      mono[frame] = sum * scale;
    }
  }
}

}  // namespace

void mix_to_mono(const short* values, size_t channels, size_t frames, float* mono) {
  mix(values, channels, frames, 1.0f / 32768.0f, mono);
}

void mix_to_mono(const float* values, size_t channels, size_t frames, float* mono) {
  mix(values, channels, frames, 1.0f, mono);
}

// From the last: each value lands at or after the byte it comes from.
void widen_unsigned_bytes(short* values, size_t count) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
  for (size_t i = count; i-- > 0;) values[i] = short((int(bytes[i]) - 128) * 256);
}
