#include "tools/convert/wav_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t chunk_header_bytes = 8;
constexpr size_t pcm_format_bytes = 16;
constexpr uint16_t format_pcm = 1;
// libsndfile's own limit: a file with more channels is its to refuse.
constexpr int channels_max = 1024;

uint32_t le16(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
uint32_t le32(const uint8_t* at) { return le16(at) | le16(at + 2) << 16; }
bool is_id(const uint8_t* at, const char (&id)[5]) { return std::memcmp(at, id, 4) == 0; }

// The "fmt " chunk's body: format, channels, rate, bytes a second, bytes a frame, bits.
bool read_format(const uint8_t* body, WavLayout& layout) {
  const uint32_t channels = le16(body + 2);
  const uint32_t rate_hz = le32(body + 4);
  const uint32_t frame_bytes = le16(body + 12);
  const uint32_t bits = le16(body + 14);
  if (le16(body) != format_pcm || (bits != 8 && bits != 16)) return false;
  if (channels == 0 || channels > channels_max || rate_hz == 0 || rate_hz > INT32_MAX) return false;
  if (frame_bytes != channels * (bits / 8)) return false;
  layout.channels = int(channels);
  layout.rate_hz = int(rate_hz);
  layout.bytes_per_sample = int(bits / 8);
  return true;
}

}  // namespace

bool read_wav_layout(const uint8_t* start, size_t length, int64_t file_size, WavLayout& layout) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (length < 12 || !is_id(start, "RIFF") || !is_id(start + 8, "WAVE")) return false;
  bool have_format = false;
  for (size_t at = 12; at + chunk_header_bytes <= length;) {
    const uint8_t* id = start + at;
    const uint32_t size = le32(start + at + 4);
    const size_t body = at + chunk_header_bytes;
    if (is_id(id, "fmt ")) {
      if (have_format || size < pcm_format_bytes || body + pcm_format_bytes > length) return false;
      if (!read_format(start + body, layout)) return false;
      have_format = true;
    } else if (is_id(id, "data")) {
      // A length past the file's end, as a writer that could not come back leaves it, means
      // "to the end".
      if (!have_format || size == 0 || int64_t(body) > file_size) return false;
      const int64_t bytes = std::min<int64_t>(size, file_size - int64_t(body));
      layout.data_offset = int64_t(body);
      layout.frames = bytes / (layout.channels * layout.bytes_per_sample);
      return true;
    }
    // Writers disagree on whether an odd chunk is padded: that is libsndfile's to sort out.
    if (size % 2 != 0) return false;
    at = body + size;
  }
  return false;
}
