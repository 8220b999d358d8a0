#include "tools/convert/audio_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>

#include "sound/sound_header.h"
#include "tools/convert/mono_mix.h"

namespace {

// Bounds the decode buffer whatever the channel count: 64 KB of floats, a block of stereo.
constexpr size_t block_values = 16384;

// Integer samples of up to 16 bits are read as they are stored, without libsndfile's conversion
// to float; the mix gives the very values it would.
bool reads_as_shorts(const SF_INFO& info) {
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16;
}

// NaN becomes silence and an infinity full scale, before the mix and the resampler would spread
// either over their neighbours, and before a cast to a byte, which NaN has no value for. A value
// beyond 2^16 (96 dB over full scale) is held there, where no sum in the mix or the resampler
// can overflow to an infinity. Told from the bits, which no assumption of finite math takes away.
void make_finite(AudioInput& audio, size_t count) {
  constexpr uint32_t exponent_bits = 0x7F800000u;
  constexpr uint32_t fraction_bits = 0x007FFFFFu;
  constexpr uint32_t huge_exponent = uint32_t(127 + 16) << 23;
  constexpr float huge = 65536.0f;
  for (float& value : std::span(audio.floats.data(), count)) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    if ((bits & exponent_bits) < huge_exponent) continue;
    if ((bits & exponent_bits) != exponent_bits) {
      value = negative ? -huge : huge;
    } else if ((bits & fraction_bits) != 0) {
      value = 0.0f;
      ++audio.nan_values;
    } else {
      value = negative ? -1.0f : 1.0f;
      ++audio.infinite_values;
    }
  }
}

// Up to `wanted` frames of the plain WAV into `audio.shorts`, as libsndfile gives them.
Status read_wav_frames(AudioInput& audio, size_t wanted, size_t& frames) {
  const WavLayout& wav = audio.wav;
  const size_t frame_bytes = size_t(wav.channels * wav.bytes_per_sample);
  wanted = size_t(std::min<int64_t>(int64_t(wanted), audio.wav_frames_left));
  size_t got = 0;
  Status status = read_input(*audio.input, audio.shorts.data(), wanted * frame_bytes, got);
  frames = got / frame_bytes;
  audio.wav_frames_left -= int64_t(frames);
  if (wav.bytes_per_sample == 1) {
    widen_unsigned_bytes(audio.shorts.data(), frames * size_t(wav.channels));
  }
  return status;
}

Status open_wav(InputFile& input, off_t offset, AudioInput& audio) {
  const WavLayout& wav = audio.wav;
  if (lseek(input.fd, offset + off_t(wav.data_offset), SEEK_SET) < 0) {
    return failure(input.path + ": cannot read: " + std::strerror(errno));
  }
  audio.info.samplerate = wav.rate_hz;
  audio.info.channels = wav.channels;
  audio.info.frames = wav.frames;
  audio.info.format = SF_FORMAT_WAV | (wav.bytes_per_sample == 1 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  audio.wav_frames_left = wav.frames;
  audio.shorts.resize(std::max<size_t>(block_values, size_t(wav.channels)));
  return success();
}

Status open_with_sndfile(InputFile& input, AudioInput& audio) {
  Status status = load_sndfile(audio.sndfile);
  if (!status.ok) return status;
  audio.file = audio.sndfile->open_fd(input.fd, SFM_READ, &audio.info, SF_FALSE);
  if (!audio.file) {
    int error = audio.sndfile->error(nullptr);
    if (error == SF_ERR_UNRECOGNISED_FORMAT) {
      return failure(input.path + ": unknown format: not an audio file this program reads (WAV, FLAC, Ogg, AIFF, ...)");
    }
    return failure(input.path + ": cannot read: " + audio.sndfile->error_number(error));
  }
  const size_t values = std::max<size_t>(block_values, size_t(audio.info.channels));
  if (reads_as_shorts(audio.info)) {
    audio.shorts.resize(values);
  } else {
    audio.floats.resize(values);
  }
  return success();
}

}  // namespace

// Looks at the first bytes where it can (a regular file, from where reading starts): a stream
// cannot be looked into without taking its bytes from libsndfile.
Status open_audio_input(InputFile& input, AudioInput& audio) {
  audio.input = &input;
  audio.info = {};
  uint8_t start[wav_layout_bytes];
  const off_t offset = input.regular ? lseek(input.fd, 0, SEEK_CUR) : -1;
  const ssize_t length = offset >= 0 ? pread(input.fd, start, sizeof start, offset) : -1;
  if (length >= ssize_t(sizeof sound_signature) && has_sound_signature(start)) {
    return failure(input.path + ": already a sound file (use to-audio or info)");
  }
  if (length > 0 && read_wav_layout(start, size_t(length), int64_t(input.size), audio.wav)) {
    return open_wav(input, offset, audio);
  }
  return open_with_sndfile(input, audio);
}

Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got) {
  const size_t channels = size_t(audio.info.channels);
  const bool shorts = !audio.shorts.empty();
  const size_t block_frames = (shorts ? audio.shorts.size() : audio.floats.size()) / channels;
  got = 0;
  while (got < count) {
    const size_t wanted = std::min(block_frames, count - got);
    size_t frames = 0;
    if (audio.file) {
      sf_count_t decoded = shorts ? audio.sndfile->readf_short(audio.file, audio.shorts.data(), sf_count_t(wanted))
                                  : audio.sndfile->readf_float(audio.file, audio.floats.data(), sf_count_t(wanted));
      frames = decoded > 0 ? size_t(decoded) : 0;
    } else {
      Status status = read_wav_frames(audio, wanted, frames);
      if (!status.ok) return status;
    }
    if (frames == 0) break;
    if (shorts) {
      mix_to_mono(audio.shorts.data(), channels, frames, mono + got);
    } else {
      make_finite(audio, frames * channels);
      mix_to_mono(audio.floats.data(), channels, frames, mono + got);
    }
    for (float value : std::span(mono + got, frames)) audio.peak = std::max(audio.peak, std::fabs(value));
    got += frames;
  }
  audio.frames_read += int64_t(got);
  if (audio.file && audio.sndfile->error(audio.file) != SF_ERR_NO_ERROR) {
    return failure(audio.input->path + ": cannot decode: " + audio.sndfile->strerror(audio.file));
  }
  return success();
}

void close_audio_input(AudioInput& audio) {
  if (audio.file) audio.sndfile->close(audio.file);
  audio.file = nullptr;
}

bool opens_as_audio(InputFile& input, AudioInput& audio) {
  const off_t start = input.regular ? lseek(input.fd, 0, SEEK_CUR) : -1;
  // libsndfile closes a descriptor it cannot read as audio, whatever it was told: a copy of it
  // takes its number back.
  const int spare = start >= 0 ? fcntl(input.fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (spare < 0) return false;
  const bool opened = open_audio_input(input, audio).ok;
  if (!opened) {
    close_audio_input(audio);
    dup3(spare, input.fd, O_CLOEXEC);
    lseek(input.fd, start, SEEK_SET);
  }
  close(spare);
  return opened;
}
