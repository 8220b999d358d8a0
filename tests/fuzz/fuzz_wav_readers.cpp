// libFuzzer target for the converter's two WAV readers: a file that the direct reader takes must
// decode to the very samples, rate and channels that libsndfile gives for the same bytes from a
// pipe, as a user's file and a pipe of it must convert alike.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/audio_read.h"

namespace {

// The smallest a pipe's buffer is on Linux.
constexpr size_t pipe_buffer_bytes = 65536;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Decoded {
  bool ok = false;
  bool direct = false;
  int rate_hz = 0;
  int channels = 0;
  std::vector<float> mono;
};

// libsndfile's own decoding of the bytes, as the converter runs it for the inputs it does not
// read itself: the judge of the direct reader.
Status open_with_sndfile(InputFile& input, AudioInput& audio) {
  audio.input = &input;
  Status status = decoder_open(input.fd, input.path, audio.decoder, audio.info);
  const size_t values = size_t(std::max(audio.info.channels, 16384));
  if (audio.decoder.shorts) {
    audio.shorts.resize(values);
  } else {
    audio.floats.resize(values);
  }
  return status;
}

Decoded decode(InputFile& input, bool by_sndfile) {
  Decoded decoded;
  AudioInput audio;
  Status status = by_sndfile ? open_with_sndfile(input, audio) : open_audio_input(input, audio);
  decoded.direct = status.ok && !decoder_running(audio.decoder);
  decoded.rate_hz = audio.info.samplerate;
  decoded.channels = audio.info.channels;
  std::vector<float> block(4096);
  size_t got = block.size();
  while (status.ok && got == block.size()) {
    status = read_mono(audio, block.data(), block.size(), got);
    decoded.mono.insert(decoded.mono.end(), block.begin(), block.begin() + ptrdiff_t(got));
  }
  decoded.ok = status.ok;
  close_audio_input(audio);
  close_input(input);
  return decoded;
}

Decoded from_file(const uint8_t* data, size_t size) {
  InputFile input;
  input.path = "file";
  input.fd = memfd_create("fuzz_wav_readers", MFD_CLOEXEC);
  require(input.fd > STDIN_FILENO && write(input.fd, data, size) == ssize_t(size) && lseek(input.fd, 0, SEEK_SET) == 0);
  input.regular = true;
  input.size = off_t(size);
  return decode(input, false);
}

// The whole input fits in the pipe's buffer: written and closed before it is read.
Decoded from_pipe(const uint8_t* data, size_t size) {
  int ends[2];
  require(pipe2(ends, O_CLOEXEC) == 0);
  require(write(ends[1], data, size) == ssize_t(size) && close(ends[1]) == 0);
  InputFile input;
  input.path = "pipe";
  input.fd = ends[0];
  return decode(input, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only what the direct reader takes is compared.
  WavLayout layout;
  if (size > pipe_buffer_bytes || !read_wav_layout(data, std::min(size, wav_layout_bytes), int64_t(size), layout)) {
    return 0;
  }
  const Decoded file = from_file(data, size);
  require(file.direct);
  const Decoded pipe = from_pipe(data, size);
  require(pipe.ok && file.ok);
  require(pipe.rate_hz == file.rate_hz && pipe.channels == file.channels);
  require(pipe.mono == file.mono);
  return 0;
}
