// libFuzzer target for the converter's audio input as the desktop program and the converter use
// it: any bytes, as a file, open and decode to their end, or fail, within the run's time limit
// (-timeout), whatever libsndfile makes of them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "convert/audio_read.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputFile input;
  input.path = "file";
  input.fd = memfd_create("fuzz_audio_read", MFD_CLOEXEC);
  require(input.fd > STDIN_FILENO && write(input.fd, data, size) == ssize_t(size) && lseek(input.fd, 0, SEEK_SET) == 0);
  input.regular = true;
  input.size = off_t(size);
  AudioInput audio;
  Status status = open_audio_input(input, audio);
  std::vector<float> block(4096);
  size_t got = block.size();
  while (status.ok && got == block.size()) status = read_mono(audio, block.data(), block.size(), got);
  close_audio_input(audio);
  close_input(input);
  return 0;
}
