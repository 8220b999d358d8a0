// libFuzzer target for the converter's look at a WAV's first bytes: whatever they hold, it reads
// none beyond them, and a layout it accepts has its samples inside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "convert/wav_layout.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void check(const uint8_t* bytes, size_t size, int64_t file_size) {
  WavLayout layout;
  if (!read_wav_layout(bytes, size, file_size, layout)) return;
  require(layout.channels >= 1 && layout.rate_hz >= 1);
  require(layout.bytes_per_sample == 1 || layout.bytes_per_sample == 2);
  require(layout.data_offset >= 12 && layout.data_offset <= int64_t(size));
  const int64_t frame_bytes = int64_t(layout.channels) * layout.bytes_per_sample;
  require(layout.frames >= 0 && layout.data_offset + layout.frames * frame_bytes <= file_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the bytes given, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  // The file may end where the bytes do, or go on past them.
  check(bytes.data(), size, int64_t(size));
  check(bytes.data(), size, int64_t(size) + 1000003);
  return 0;
}
