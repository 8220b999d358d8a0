// libFuzzer target for the load path: any file content is loaded by name as a user would, and
// the sample buffer must come out exactly as the file lays it, never touched beyond it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos/dos_memory.h"
#include "platform/host/scripted/scripted_host.h"
#include "viewer/load_command.h"
#include "viewer/program_state.h"
#include "viewer/screen.h"

namespace {

const std::string& input_path() {
  static const std::string path = "/tmp/sampler8-fuzz-load-" + std::to_string(getpid());
  return path;
}

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(input_path().c_str(), "wb");
  require(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0);

  script_start();
  init_screen();
  require(alloc_paragraphs(sample_buffer_paragraphs, program.buffer.segment) == 0);
  // The bytes on either side of the buffer must survive the load.
  uint32_t first = far_linear(header_slot_address(program.buffer));
  uint32_t past = first + sample_buffer_paragraphs * 16u;
  memory_write8(first - 1, 0x5A);
  memory_write8(past, 0xA5);
  fill_bytes(sample_address(program.buffer, sample_area_bytes), guard_bytes, silence);
  script_typing(machine.now_ticks + ms(1), (input_path() + "\r").c_str());
  load_command(program);

  require(program.rate_code == (size > 9 ? data[9] : silence));
  for (uint32_t k = 0; k < sample_area_bytes + guard_bytes; ++k) {
    uint32_t file_byte = k + 16;
    uint8_t expected = file_byte < size && k < sample_area_bytes - 16 ? data[file_byte] : silence;
    require(sample_at(program.buffer, k) == expected);
  }
  require(memory_read8(first - 1) == 0x5A && memory_read8(past) == 0xA5);
  return 0;
}
