#include "tools/convert/audio_read.h"

#include <unistd.h>

#include <algorithm>

#include "sound/sound_header.h"

namespace {

// Bounds the decode buffer whatever the channel count: 256 KB of floats.
constexpr size_t block_values = 65536;

bool starts_with_sound_signature(const InputFile& input) {
  uint8_t start[sizeof sound_signature];
  return input.regular && pread(input.fd, start, sizeof start, 0) == ssize_t(sizeof start) &&
         has_sound_signature(start);
}

// Mono and stereo, nearly every source, get loops of their own that the compiler vectorises.
void mix_to_mono(const float* values, size_t channels, size_t frames, float* mono) {
  if (channels == 1) {
    std::copy_n(values, frames, mono);
  } else if (channels == 2) {
    for (size_t frame = 0; frame < frames; ++frame) mono[frame] = (values[2 * frame] + values[2 * frame + 1]) * 0.5f;
  } else {
    const float scale = 1.0f / float(channels);
    for (size_t frame = 0; frame < frames; ++frame, values += channels) {
      float sum = values[0];
      for (size_t channel = 1; channel < channels; ++channel) sum += values[channel];
      mono[frame] = sum * scale;
    }
  }
}

}  // namespace

Status open_audio_input(InputFile& input, AudioInput& audio) {
  if (starts_with_sound_signature(input)) return failure(input.path + ": already a sound file (use to-audio or info)");
  audio.input = &input;
  audio.info = {};
  audio.file = sf_open_fd(input.fd, SFM_READ, &audio.info, SF_FALSE);
  if (!audio.file) {
    int error = sf_error(nullptr);
    if (error == SF_ERR_UNRECOGNISED_FORMAT) {
      return failure(input.path + ": unknown format: not an audio file this program reads (WAV, FLAC, Ogg, AIFF, ...)");
    }
    return failure(input.path + ": cannot read: " + sf_error_number(error));
  }
  audio.interleaved.resize(std::max<size_t>(block_values, size_t(audio.info.channels)));
  return success();
}

Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got) {
  const size_t channels = size_t(audio.info.channels);
  const size_t block_frames = audio.interleaved.size() / channels;
  got = 0;
  while (got < count) {
    sf_count_t wanted = sf_count_t(std::min(block_frames, count - got));
    sf_count_t frames = sf_readf_float(audio.file, audio.interleaved.data(), wanted);
    if (frames <= 0) break;
    mix_to_mono(audio.interleaved.data(), channels, size_t(frames), mono + got);
    got += size_t(frames);
  }
  if (sf_error(audio.file) != SF_ERR_NO_ERROR) {
    return failure(audio.input->path + ": cannot decode: " + sf_strerror(audio.file));
  }
  return success();
}

void close_audio_input(AudioInput& audio) {
  if (audio.file) sf_close(audio.file);
  audio.file = nullptr;
}
