#include "platform/pc/port_log.h"

#include "platform/pc/machine.h"

namespace {

struct PortLog {
  bool on;
  std::vector<PortAccess> accesses;
} port_log_state;

}  // namespace

void port_log_start() {
  port_log_reset();
  port_log_state.on = true;
}

const std::vector<PortAccess>& port_log() { return port_log_state.accesses; }

void port_log_read(uint16_t port, uint8_t value) {
  if (!port_log_state.on) return;
  std::vector<PortAccess>& log = port_log_state.accesses;
  if (!log.empty() && !log.back().write && log.back().port == port) {
    log.back().value = value;
    ++log.back().repeats;
    return;
  }
  log.push_back({machine.now_ticks, port, false, value, 1});
}

void port_log_write(uint16_t port, uint8_t value) {
  if (port_log_state.on) port_log_state.accesses.push_back({machine.now_ticks, port, true, value, 1});
}

void port_log_reset() {
  port_log_state.on = false;
  port_log_state.accesses.clear();
}
