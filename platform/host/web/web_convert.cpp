// The converter's own mix, quantisation and cut, its rate-code rule, its reading of a plain WAV's
// layout and its WAV header, for the page: a signal mixed to mono and resampled becomes a sound
// file's bytes exactly as `sampler8-convert to-sound` makes them from the same signal, and a
// sound file's samples the WAV that `to-audio` writes. Called by the page, never by the program:
// it touches nothing of the emulated PC.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "convert/mono_mix.h"
#include "convert/rate_code.h"
#include "convert/recording_cut.h"
#include "convert/sound_read.h"
#include "convert/wav_header.h"
#include "convert/wav_layout.h"
#include "sound/sound_header.h"

namespace {

// The last file made, until the page has copied it.
struct MadeFile {
  std::vector<uint8_t> bytes;
  bool cut = false;  // a sound file: the signal was longer than a recording holds
} made;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_nearest_rate_code(double rate_hz) { return nearest_rate_code(rate_hz); }
EMSCRIPTEN_KEEPALIVE double web_nominal_rate_hz(int rate_code) { return nominal_rate_hz(rate_code); }
EMSCRIPTEN_KEEPALIVE int web_nominal_rate_whole_hz(int rate_code) { return nominal_rate_whole_hz(rate_code); }
EMSCRIPTEN_KEEPALIVE uint32_t web_recording_max_samples() { return recording_max_samples; }

// Interleaved frames as the browser decodes them, floats, mixed into `mono`.
EMSCRIPTEN_KEEPALIVE void web_mix_floats(const float* values, uint32_t channels, uint32_t frames, float* mono) {
  mix_to_mono(values, channels, frames, mono);
}

// A plain WAV's frames as they are stored, 8-bit (`bytes_per_sample` 1) or 16-bit, mixed into
// `mono`; `values` has room for 16 bits a sample, 8-bit samples are widened there.
EMSCRIPTEN_KEEPALIVE void web_mix_wav_samples(short* values, int bytes_per_sample, uint32_t channels, uint32_t frames,
                                              float* mono) {
  if (bytes_per_sample == 1) widen_unsigned_bytes(values, size_t(channels) * frames);
  mix_to_mono(values, channels, frames, mono);
}

// The header at `rate_code` and the signal quantised, cut to what a recording holds; its size is
// web_made_file_size() and web_sound_file_cut() tells whether it was cut.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_sound_file_of(const float* signal, uint32_t count, int rate_code) {
  Quantizer quantizer;
  made.cut = false;
  keep_recordable(quantizer, signal, count, made.cut);
  const SoundHeader header = make_sound_header(uint8_t(rate_code));
  const uint8_t* header_bytes = reinterpret_cast<const uint8_t*>(&header);
  made.bytes.assign(header_bytes, header_bytes + sizeof header);
  made.bytes.insert(made.bytes.end(), quantizer.samples.begin(), quantizer.samples.end());
  return made.bytes.data();
}

EMSCRIPTEN_KEEPALIVE int web_sound_file_cut() { return made.cut ? 1 : 0; }

// A sound file's samples at `rate_code` as the WAV `to-audio` writes: the header, the samples and
// the pad byte after an odd count; its size is web_made_file_size().
EMSCRIPTEN_KEEPALIVE const uint8_t* web_wav_file_of(const uint8_t* samples, uint32_t count, int rate_code) {
  uint8_t header[wav_header_bytes];
  make_wav_header(nominal_rate_whole_hz(rate_code), count, header);
  made.bytes.assign(header, header + sizeof header);
  made.bytes.insert(made.bytes.end(), samples, samples + count);
  made.bytes.resize(made.bytes.size() + size_t(wav_pad_bytes(count)));
  return made.bytes.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t web_made_file_size() { return uint32_t(made.bytes.size()); }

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
