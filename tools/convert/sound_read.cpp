/*
 * Loads a whole file into memory and then decides by its signature whether it has a header.
 * Without one, all bytes are samples and the format and rate code are 0.
 */
#include "tools/convert/sound_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sound/sound_header.h"

namespace {

Status read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return failure(path + ": cannot open: " + std::strerror(errno));
  uint8_t chunk[65536];
  size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
  // Taken before `fclose`, which may change `errno`.
  int read_error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (read_error != 0) return failure(path + ": cannot read: " + std::strerror(read_error));
  return success();
}

}  // namespace

Status read_sound_file(const std::string& path, SoundFile& sound) {
  std::vector<uint8_t> bytes;
  Status status = read_whole_file(path, bytes);
  if (!status.ok) return status;
  // The size is tested first, so that the signature check has enough bytes to look at.
  if (bytes.size() < sizeof sound_signature || !has_sound_signature(bytes.data())) {
    sound = {false, 0, 0, std::move(bytes)};
    return success();
  }
  // With the signature present, a file under 16 bytes is a broken sound file, not raw samples.
  if (bytes.size() < sound_header_bytes) {
    return failure(path + ": header cut short: " + std::to_string(bytes.size()) + " of " +
                   std::to_string(sound_header_bytes) + " bytes");
  }
  SoundHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  sound.has_header = true;
  sound.format = header.format;
  sound.rate_code = header.rate;
  sound.samples.assign(bytes.begin() + sound_header_bytes, bytes.end());
  return success();
}
