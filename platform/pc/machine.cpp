#include "platform/pc/machine.h"

#include <cstring>

#include "platform/host/host.h"
#include "platform/pc/bios_data_area.h"

Machine machine;

MachineConfig machine_default_config() {
  MachineConfig config{};
  config.conventional_memory_bytes = 600 * 1024;
  // A fast ISA machine: an I/O access takes about 0.4 microseconds. A poll of the timer is then
  // at most half a timer clock, so the reload that follows the poll seeing its mark always falls
  // within the same clock: a sample period averages exactly 257 - r clocks, the pitch the rate
  // code names, for the player and the recorder alike.
  config.costs.port_read_ticks = 6;
  config.costs.port_write_ticks = 6;
  config.costs.bda_word_read_ticks = 2;
  config.costs.mouse_call_ticks = 60;
  config.costs.dos_call_ticks = 100;
  // Drawing goes through a general-purpose library and an ISA VGA, as it did then: a redraw of
  // the trace takes a tenth of a second or more, so a click on a menu label acts once and a held
  // one repeats at that pace.
  config.costs.graphics_call_ticks = 1500;
  config.costs.video_write_ticks = 25;
  config.costs.line_pixel_ticks = 6;
  return config;
}

void machine_reset(const MachineConfig& config) {
  std::memset(machine.memory, 0, sizeof machine.memory);
  machine.newest_write_run = {};
  machine.now_ticks = 0;
  machine.next_slice_ticks = slice_ticks;
  machine.accesses = 0;
  machine.costs = config.costs;
  machine.slice_start_ticks = 0;
  machine.polling_ticks = 0;
  machine.only_waiting = false;
  bda_reset();
}

namespace {

void start_slice() {
  machine.next_slice_ticks = machine.now_ticks - machine.now_ticks % slice_ticks + slice_ticks;
  machine.slice_start_ticks = machine.now_ticks;
  machine.polling_ticks = 0;
}

}  // namespace

void machine_run_slices() {
  machine.only_waiting = machine.polling_ticks == machine.now_ticks - machine.slice_start_ticks;
  start_slice();
  host_slice(machine.now_ticks);
}

void machine_pass_time(uint64_t ticks) {
  // Whole slices only, so the program keeps the rest of the slice it was in: input the host took
  // as it woke is seen before the next slice, where the host may wait again. Passing a fraction
  // too could leave the program a few ticks, not a key test, before that wait.
  machine.now_ticks += ticks - ticks % slice_ticks;
  start_slice();
}
