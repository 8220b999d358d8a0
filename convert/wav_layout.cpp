#include "convert/wav_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t chunk_header_bytes = 8;
constexpr size_t pcm_format_bytes = 16;
// The extension size field some writers add, even for PCM.
constexpr size_t pcm_format_bytes_extended = 18;
constexpr size_t fact_bytes = 4;
constexpr size_t list_type_bytes = 4;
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

// A "LIST" of type INFO whose text entries ("ISFT", "ICMT", ...) fill it exactly, each padded to
// an even size. libsndfile walks such a list entry by entry, and an entry it does not expect
// (a "data" inside, a size that runs past the list) would move where it looks for the samples.
bool is_plain_info_list(const uint8_t* body, size_t size) {
  if (size < list_type_bytes || !is_id(body, "INFO")) return false;
  size_t at = list_type_bytes;
  while (at + chunk_header_bytes <= size) {
    const uint8_t* id = body + at;
    const uint32_t entry_size = le32(body + at + 4);
    if (id[0] != 'I' || is_id(id, "INFO")) return false;
    const size_t rest = size - at - chunk_header_bytes;
    if (entry_size > rest || entry_size + entry_size % 2 > rest) return false;
    at += chunk_header_bytes + entry_size + entry_size % 2;
  }
  return at == size;
}

// Whether libsndfile passes over the chunk before the samples by its size alone, as this
// reader does. Any other chunk there is read by libsndfile in its own way, right or wrong, and
// the file is left to it so that a file and a pipe of it give the same samples.
bool is_passed_over(const uint8_t* id, const uint8_t* body, uint32_t size) {
  if (is_id(id, "fact")) return size >= fact_bytes;
  if (is_id(id, "LIST")) return is_plain_info_list(body, size);
  return is_id(id, "JUNK");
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
    if (is_id(id, "data")) {
      // A length past the file's end, as a writer that could not come back leaves it, means
      // "to the end".
      if (!have_format || size == 0 || int64_t(body) > file_size) return false;
      const int64_t bytes = std::min<int64_t>(size, file_size - int64_t(body));
      layout.data_offset = int64_t(body);
      layout.frames = bytes / (layout.channels * layout.bytes_per_sample);
      return true;
    }
    // Writers disagree on whether an odd chunk is padded: that is libsndfile's to sort out.
    if (size % 2 != 0 || size > length - body) return false;
    if (is_id(id, "fmt ")) {
      if (have_format || (size != pcm_format_bytes && size != pcm_format_bytes_extended)) return false;
      if (!read_format(start + body, layout)) return false;
      have_format = true;
    } else if (!is_passed_over(id, start + body, size)) {
      return false;
    }
    at = body + size;
  }
  return false;
}
