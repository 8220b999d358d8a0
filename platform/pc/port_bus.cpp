#include "platform/pc/port_bus.h"

#include <algorithm>
#include <cstdint>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/interrupt_mask.h"
#include "platform/pc/machine.h"
#include "platform/pc/port_log.h"
#include "platform/pc/printer_dac.h"
#include "platform/pc/sampling_input.h"
#include "platform/pc/system_control_port.h"
#include "platform/pc/timer_channel2.h"

TimerPolls timer_polls;

namespace {

// The counts after which a poll loop has been seen to read the count again, learned anew whenever
// the timer is programmed or gated (a new wait, perhaps for another mark).
bool polls_skipped = true;
bool poll_goes_on[256];
// How many counts down from `from` the loop goes on, kept while nothing new is learned: every
// wait of a run starts from the same count.
struct GoesOnRun {
  bool known;
  uint8_t from;
  uint32_t clocks;
} last_run;

void forget_polls() {
  for (bool& goes_on : poll_goes_on) goes_on = false;
  timer_polls = {UINT64_MAX, 0};
  last_run.known = false;
}

void learn_poll_goes_on(uint8_t value) {
  if (poll_goes_on[value]) return;
  poll_goes_on[value] = true;
  last_run.known = false;
}

uint32_t counts_going_on(uint8_t from) {
  if (last_run.known && last_run.from == from) return last_run.clocks;
  uint32_t clocks = 0;
  while (clocks < 256 && poll_goes_on[uint8_t(from - clocks)]) ++clocks;
  last_run = {true, from, clocks};
  return clocks;
}

// The converter sits on the data register of the printer port the BIOS lists first.
bool is_dac_port(uint16_t port) { return port != 0 && port == bda_printer_base(0); }

}  // namespace

uint8_t port_read_device(uint16_t port) {
  uint8_t value = 0xFF;
  switch (port) {
    case 0x21:
      value = interrupt_mask_read();
      break;
    case 0x61:
      value = system_control_read();
      break;
    case 0x22F:
    case 0x24F:
    case 0x28F:
    case 0x2CF:
      value = sampling_input_read();
      break;
    default:
      break;
  }
  return value;
}

void port_write(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x21:
      interrupt_mask_write(value);
      break;
    case 0x42:
      timer_channel2_write(value);
      break;
    case 0x43:
      forget_polls();
      timer_control_write(value);
      break;
    case 0x61:
      forget_polls();
      system_control_write(value);
      break;
    default:
      if (is_dac_port(port)) dac_write(value);
      break;
  }
  port_log_write(port, value);
  machine_spend(machine.costs.port_write_ticks);
}

uint32_t port_bus_skip_timer_polls() {
  learn_poll_goes_on(timer_polls.last_value);
  // Only a plain down-count of the low byte is foreseen: one lower at every input clock.
  const TimerReadCache& cache = timer_read_cache;
  uint64_t now = machine.now_ticks, read_ticks = machine.costs.port_read_ticks;
  if (!polls_skipped || !cache.counts_down || read_ticks == 0 || now < cache.from_ticks) return 0;
  uint64_t clocks_in = (now - cache.from_ticks) / ticks_per_timer_clock;
  uint8_t value = uint8_t(cache.value - clocks_in);
  uint32_t clocks = counts_going_on(value);
  if (clocks == 0) return 0;
  // Up to the first read that sees a count the loop has not been seen to go on from, but never
  // across a slice boundary: the host's slice runs at the time it always did.
  uint64_t until = cache.from_ticks + (clocks_in + clocks) * ticks_per_timer_clock;
  uint64_t reads = (until - now + read_ticks - 1) / read_ticks;
  if (machine.next_slice_ticks <= now) return 0;
  reads = std::min(reads, (machine.next_slice_ticks - 1 - now) / read_ticks);
  if (reads == 0) return 0;
  uint64_t last_read_ticks = now + (reads - 1) * read_ticks;
  port_log_read(timer_count_port, uint8_t(cache.value - (last_read_ticks - cache.from_ticks) / ticks_per_timer_clock),
                uint32_t(reads));
  machine.now_ticks += reads * read_ticks;
  machine.accesses += reads;
  return uint32_t(reads);
}

void port_bus_use_shortcuts(bool on) {
  timer_channel2_keep_reads(on);
  polls_skipped = on;
  forget_polls();
}

void port_bus_reset() {
  dac_reset();
  interrupt_mask_reset();
  timer_channel2_reset();
  forget_polls();
  system_control_reset();
  port_log_reset();
}
