#include "tools/convert/audio_read.h"

#include <unistd.h>

#include <algorithm>

#include "sound/sound_header.h"

namespace {

// Bounds the decode buffer whatever the channel count: 64 KB of floats, a block of stereo.
constexpr size_t block_values = 16384;

// Looks where reading starts, which for standard input need not be the file's first byte.
bool starts_with_sound_signature(const InputFile& input) {
  uint8_t start[sizeof sound_signature];
  const off_t offset = input.regular ? lseek(input.fd, 0, SEEK_CUR) : -1;
  return offset >= 0 && pread(input.fd, start, sizeof start, offset) == ssize_t(sizeof start) &&
         has_sound_signature(start);
}

// Integer samples of up to 16 bits are read as they are stored, without libsndfile's conversion
// to float; the mix gives the very values it would.
bool reads_as_shorts(const SF_INFO& info) {
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16;
}

// `unit` is the value of a step of the samples as read. Mono and stereo, nearly every source,
// get loops of their own that the compiler vectorises.
template <typename Sample>
void mix_to_mono(const Sample* values, size_t channels, size_t frames, float unit, float* mono) {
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
  const size_t values = std::max<size_t>(block_values, size_t(audio.info.channels));
  if (reads_as_shorts(audio.info)) {
    audio.shorts.resize(values);
  } else {
    audio.floats.resize(values);
  }
  return success();
}

Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got) {
  const size_t channels = size_t(audio.info.channels);
  const bool shorts = !audio.shorts.empty();
  const size_t block_frames = (shorts ? audio.shorts.size() : audio.floats.size()) / channels;
  got = 0;
  while (got < count) {
    sf_count_t wanted = sf_count_t(std::min(block_frames, count - got));
    sf_count_t frames = shorts ? sf_readf_short(audio.file, audio.shorts.data(), wanted)
                               : sf_readf_float(audio.file, audio.floats.data(), wanted);
    if (frames <= 0) break;
    if (shorts) {
      mix_to_mono(audio.shorts.data(), channels, size_t(frames), 1.0f / 32768.0f, mono + got);
    } else {
      mix_to_mono(audio.floats.data(), channels, size_t(frames), 1.0f, mono + got);
    }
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
