#include "convert/wav_header.h"

#include <algorithm>

namespace {

// A streaming writer cannot come back to the header: a length it does not know is the largest
// one, which readers take as "up to the end of the data".
constexpr uint32_t wav_unknown_size = 0xFFFFFFFF;

void put_le(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

void make_wav_header(int rate_hz, int64_t samples, uint8_t (&header)[wav_header_bytes]) {
  const bool known = samples >= 0;
  const uint32_t data_bytes = known ? uint32_t(samples) : wav_unknown_size;
  const uint32_t riff_bytes = known ? uint32_t(36 + samples + wav_pad_bytes(samples)) : wav_unknown_size;
  std::copy_n("RIFF", 4, header);
  put_le(header + 4, riff_bytes, 4);
  std::copy_n("WAVEfmt ", 8, header + 8);
  put_le(header + 16, 16, 4);  // format chunk size
  put_le(header + 20, 1, 2);   // PCM
  put_le(header + 22, 1, 2);   // one channel
  put_le(header + 24, uint32_t(rate_hz), 4);
  put_le(header + 28, uint32_t(rate_hz), 4);  // bytes per second
  put_le(header + 32, 1, 2);                  // bytes per frame
  put_le(header + 34, 8, 2);                  // bits per sample
  std::copy_n("data", 4, header + 36);
  put_le(header + 40, data_bytes, 4);
}
