#include "convert/audio_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <span>

#include "convert/mono_mix.h"
#include "sound/sound_header.h"

namespace {

// Bounds the decode buffer whatever the channel count: 64 KB of floats, a block of stereo.
constexpr size_t block_values = 16384;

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

// A stream's data starts after its first chunks, which are in `ahead`.
Status open_wav(InputFile& input, off_t offset, AudioInput& audio) {
  const WavLayout& wav = audio.wav;
  if (input.regular && lseek(input.fd, offset + off_t(wav.data_offset), SEEK_SET) < 0) {
    return failure(input.path + ": cannot read: " + std::strerror(errno));
  }
  if (!input.regular) input.ahead_read += size_t(wav.data_offset);
  audio.info.samplerate = wav.rate_hz;
  audio.info.channels = wav.channels;
  audio.info.frames = wav.frames;
  audio.info.format = SF_FORMAT_WAV | (wav.bytes_per_sample == 1 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  audio.wav_frames_left = wav.frames;
  audio.shorts.resize(std::max<size_t>(block_values, size_t(wav.channels)));
  return success();
}

Status open_with_sndfile(InputFile& input, AudioInput& audio) {
  Status status = decoder_open(input.fd, input.path, audio.decoder, audio.info);
  if (!status.ok) return status;
  const size_t values = std::max<size_t>(block_values, size_t(audio.info.channels));
  if (audio.decoder.shorts) {
    audio.shorts.resize(values);
  } else {
    audio.floats.resize(values);
  }
  return success();
}

Status already_sound(const InputFile& input) {
  return failure(input.path + ": already a sound file (use to-audio or info)");
}

// What a stream holds, told by its first bytes, which it keeps to be read again: a sound file, a
// plain WAV read as it comes, or audio that libsndfile knows, to be held whole first.
enum class StreamKind { sound, plain_wav, audio, other };

// libsndfile decodes these right only from a file it can seek in: from a pipe FLAC lost its sync,
// and MPEG read a byte before libsndfile's own buffer.
constexpr int held_containers[] = {SF_FORMAT_FLAC, SF_FORMAT_MPEG};

bool is_held(int sndfile_format) {
  return std::ranges::find(held_containers, sndfile_format & SF_FORMAT_TYPEMASK) != std::end(held_containers);
}

Status look_at_stream(InputFile& input, AudioInput& audio, StreamKind& kind) {
  Status status = peek_input(input, wav_layout_bytes);
  if (!status.ok) return status;
  const uint8_t* head = input.ahead.data() + input.ahead_read;
  const size_t length = input.ahead.size() - input.ahead_read;
  kind = StreamKind::other;
  if (length >= sizeof sound_signature && has_sound_signature(head)) {
    kind = StreamKind::sound;
  } else if (read_wav_layout(head, length, INT64_MAX, audio.wav)) {
    kind = StreamKind::plain_wav;
  } else if (length >= 3 && std::memcmp(head, "ID3", 3) == 0) {
    kind = StreamKind::audio;  // an MP3's tag, which may run past the bytes looked at
    audio.info.format = SF_FORMAT_MPEG;
  } else {
    // libsndfile is asked about those bytes alone, in a file of their own.
    const int head_file = memfd_create("sampler8-stream-start", MFD_CLOEXEC);
    if (head_file < 0 || write(head_file, head, length) != ssize_t(length) || lseek(head_file, 0, SEEK_SET) != 0) {
      status = failure(input.path + ": cannot read: " + std::strerror(errno));
    } else {
      SndfileDecoder probe;
      SF_INFO info{};
      Status probed = decoder_open(head_file, input.path, probe, info);
      const bool opened = probed.ok;
      decoder_close(probe);
      if (probe.silent) status = probed;
      if (opened || !probe.unrecognised) kind = StreamKind::audio;
      // A format it knows but could not open from these bytes alone is held, to be sure.
      audio.info.format = opened ? info.format : held_containers[0];
    }
    if (head_file >= 0) close(head_file);
  }
  return status;
}

// Where reading starts: a sound file refused, a plain WAV read directly, anything else decoded.
Status open_regular(InputFile& input, AudioInput& audio) {
  uint8_t start[wav_layout_bytes];
  const off_t offset = lseek(input.fd, 0, SEEK_CUR);
  const ssize_t length = offset >= 0 ? pread(input.fd, start, sizeof start, offset) : -1;
  if (length >= ssize_t(sizeof sound_signature) && has_sound_signature(start)) return already_sound(input);
  if (length > 0 && read_wav_layout(start, size_t(length), int64_t(input.size), audio.wav)) {
    return open_wav(input, offset, audio);
  }
  return open_with_sndfile(input, audio);
}

Status open_stream(InputFile& input, AudioInput& audio, StreamKind kind) {
  if (kind == StreamKind::sound) return already_sound(input);
  if (kind == StreamKind::plain_wav) return open_wav(input, 0, audio);
  if (kind == StreamKind::other) {
    return failure(input.path + ": unknown format: not an audio file this program reads (WAV, FLAC, Ogg, AIFF, ...)");
  }
  if (!is_held(audio.info.format)) {
    Status status = feed_input_whole(input);
    return status.ok ? open_with_sndfile(input, audio) : status;
  }
  Status status = hold_input_whole(input);
  return status.ok ? open_regular(input, audio) : status;
}

}  // namespace

Status open_audio_input(InputFile& input, AudioInput& audio) {
  audio.input = &input;
  audio.info = {};
  if (input.regular) return open_regular(input, audio);
  StreamKind kind = StreamKind::other;
  Status status = look_at_stream(input, audio, kind);
  return status.ok ? open_stream(input, audio, kind) : status;
}

Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got) {
  const size_t channels = size_t(audio.info.channels);
  const bool shorts = !audio.shorts.empty();
  const size_t block_frames = (shorts ? audio.shorts.size() : audio.floats.size()) / channels;
  got = 0;
  while (got < count) {
    const size_t wanted = std::min(block_frames, count - got);
    size_t frames = 0;
    Status status = decoder_running(audio.decoder)
                        ? decoder_read(audio.decoder, audio.input->path,
                                       shorts ? static_cast<void*>(audio.shorts.data()) : audio.floats.data(), wanted,
                                       channels, frames)
                        : read_wav_frames(audio, wanted, frames);
    if (!status.ok) {
      audio.frames_read += int64_t(got);
      return status;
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
  return success();
}

void close_audio_input(AudioInput& audio) { decoder_close(audio.decoder); }

Status open_if_audio(InputFile& input, AudioInput& audio, bool& opened) {
  opened = false;
  if (!input.regular) {
    // A stream cannot be read again: only its first bytes, which it keeps, tell what it holds.
    audio.input = &input;
    StreamKind kind = StreamKind::other;
    Status status = look_at_stream(input, audio, kind);
    if (!status.ok || kind == StreamKind::sound || kind == StreamKind::other) return status;
    status = open_stream(input, audio, kind);
    opened = status.ok;
    return status;
  }
  const off_t start = lseek(input.fd, 0, SEEK_CUR);
  uint8_t head[sizeof sound_signature];
  if (start < 0 || (pread(input.fd, head, sizeof head, start) == ssize_t(sizeof head) && has_sound_signature(head))) {
    return success();
  }
  Status status = open_audio_input(input, audio);
  opened = status.ok;
  if (!opened) {
    close_audio_input(audio);
    lseek(input.fd, start, SEEK_SET);
  }
  // A format libsndfile knows but cannot read (a rate of 0, a file made to hang it) is told, not
  // taken for raw samples.
  return opened || audio.decoder.unrecognised ? success() : status;
}
