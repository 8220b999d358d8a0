#include "tools/convert/audio_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sound/sound_header.h"

namespace {

bool starts_with_sound_signature(int fd) {
  uint8_t start[sizeof sound_signature];
  return pread(fd, start, sizeof start, 0) == ssize_t(sizeof start) && has_sound_signature(start);
}

}  // namespace

Status open_audio_input(const std::string& path, AudioInput& input) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return failure(path + ": cannot open: " + std::strerror(errno));
  struct stat file_status {};
  if (fstat(fd, &file_status) == 0 && S_ISDIR(file_status.st_mode)) {
    close(fd);
    return failure(path + ": cannot read: " + std::strerror(EISDIR));
  }
  if (starts_with_sound_signature(fd)) {
    close(fd);
    return failure(path + ": already a sound file (use to-audio or info)");
  }
  input.path = path;
  input.info = {};
  input.file = sf_open_fd(fd, SFM_READ, &input.info, SF_TRUE);
  if (!input.file) {
    int error = sf_error(nullptr);
    if (error == SF_ERR_UNRECOGNISED_FORMAT) {
      return failure(path + ": unknown format: not an audio file this program reads (WAV, FLAC, Ogg, AIFF, ...)");
    }
    return failure(path + ": cannot read: " + sf_error_number(error));
  }
  return success();
}

Status read_mono(AudioInput& input, int64_t max_frames, std::vector<float>& mono) {
  const int channels = input.info.channels;
  constexpr sf_count_t chunk_frames = 8192;
  std::vector<float> interleaved(size_t(chunk_frames) * size_t(channels));
  mono.clear();
  while (int64_t(mono.size()) < max_frames) {
    sf_count_t wanted = std::min<sf_count_t>(chunk_frames, max_frames - int64_t(mono.size()));
    sf_count_t got = sf_readf_float(input.file, interleaved.data(), wanted);
    if (got <= 0) break;
    for (sf_count_t frame = 0; frame < got; ++frame) {
      float sum = 0;
      for (int channel = 0; channel < channels; ++channel) sum += interleaved[size_t(frame * channels + channel)];
      mono.push_back(sum / float(channels));
    }
  }
  if (sf_error(input.file) != SF_ERR_NO_ERROR) {
    return failure(input.path + ": cannot decode: " + sf_strerror(input.file));
  }
  return success();
}

void close_audio_input(AudioInput& input) {
  if (input.file) sf_close(input.file);
  input.file = nullptr;
}
