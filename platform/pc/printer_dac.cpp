/*
 * Queues output steps with their ticks; taking them empties the queue but leaves the current level
 * standing.
 */
#include "platform/pc/printer_dac.h"

#include "platform/pc/machine.h"

namespace {

struct PrinterDac {
  std::vector<DacWrite> writes;
  uint8_t level;
} dac;

}  // namespace

void dac_write(uint8_t value) {
  dac.writes.push_back({machine.now_ticks, value});
  dac.level = value;
}

const std::vector<DacWrite>& dac_writes() { return dac.writes; }

void dac_take_writes(std::vector<DacWrite>& out) {
  out.clear();
  // The swap copies no entries and leaves the emptied buffer of `out` for later writes.
  out.swap(dac.writes);
}

uint8_t dac_level() { return dac.level; }

void dac_reset() {
  dac.writes.clear();
  dac.level = 0x80;
}
