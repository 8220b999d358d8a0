// The converter's own quantisation and cut, its rate-code rule and its reading of a plain WAV's
// layout, for the page: a signal mixed to mono and resampled becomes a sound file's bytes exactly
// as `sampler8-convert to-sound` makes them from the same signal. Called by the page, never by
// the program: it touches nothing of the emulated PC.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/sound_header.h"
#include "tools/convert/dither.h"
#include "tools/convert/rate_code.h"
#include "tools/convert/sound_read.h"
#include "tools/convert/wav_layout.h"

namespace {

std::vector<uint8_t> sound_file;  // the last one made, until the page has copied it

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_nearest_rate_code(double rate_hz) { return nearest_rate_code(rate_hz); }
EMSCRIPTEN_KEEPALIVE double web_nominal_rate_hz(int rate_code) { return nominal_rate_hz(rate_code); }
EMSCRIPTEN_KEEPALIVE int web_nominal_rate_whole_hz(int rate_code) { return nominal_rate_whole_hz(rate_code); }
EMSCRIPTEN_KEEPALIVE uint32_t web_recording_max_samples() { return recording_max_samples; }

// The header at `rate_code` and the signal quantised, cut to what a recording holds; its size is
// web_sound_file_size().
EMSCRIPTEN_KEEPALIVE const uint8_t* web_sound_file_of(const float* signal, uint32_t count, int rate_code) {
  Quantizer quantizer;
  quantize(quantizer, signal, std::min<size_t>(count, recording_max_samples));
  const SoundHeader header = make_sound_header(uint8_t(rate_code));
  const uint8_t* header_bytes = reinterpret_cast<const uint8_t*>(&header);
  sound_file.assign(header_bytes, header_bytes + sizeof header);
  sound_file.insert(sound_file.end(), quantizer.samples.begin(), quantizer.samples.end());
  return sound_file.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t web_sound_file_size() { return uint32_t(sound_file.size()); }

// Where a plain PCM WAV's samples lie, for the page to read them as the converter does rather
// than through the browser's decoder, which scales 16-bit values unevenly: channels, rate, bytes
// a sample, data offset and frames into `fields`; 0 for any other file.
EMSCRIPTEN_KEEPALIVE int web_read_wav_layout(const uint8_t* start, uint32_t length, double file_size, double* fields) {
  WavLayout layout;
  if (!read_wav_layout(start, length, int64_t(file_size), layout)) return 0;
  fields[0] = layout.channels;
  fields[1] = layout.rate_hz;
  fields[2] = layout.bytes_per_sample;
  fields[3] = double(layout.data_offset);
  fields[4] = double(layout.frames);
  return 1;
}
}
