/*
 * Collects port accesses in one vector, folding consecutive reads of a port into its newest entry.
 */
#include "platform/pc/port_log.h"

#include "platform/pc/machine.h"

bool port_log_on;

namespace {

std::vector<PortAccess> accesses;

}  // namespace

void port_log_start() {
  port_log_reset();
  // Set after the reset, which clears this flag too.
  port_log_on = true;
}

const std::vector<PortAccess>& port_log() { return accesses; }

void port_log_keep_reads(uint16_t port, uint8_t value, uint32_t reads) {
  // Reads of one port counted 1, then 7, leave one entry with 8 repeats; a write between them
  // splits the run.
  if (!accesses.empty() && !accesses.back().write && accesses.back().port == port) {
    accesses.back().value = value;
    accesses.back().repeats += reads;
    return;
  }
  accesses.push_back({machine.now_ticks, port, false, value, reads});
}

void port_log_keep_write(uint16_t port, uint8_t value) {
  accesses.push_back({machine.now_ticks, port, true, value, 1});
}

void port_log_reset() {
  port_log_on = false;
  accesses.clear();
}
