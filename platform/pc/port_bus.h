// The I/O port bus: byte reads and writes dispatched to the device behind each port.
// A port with nothing behind it takes writes without effect and reads 0xFF.
// The timer's count, polled millions of times a second, is read in line; every other port goes
// through the switch in port_bus.cpp.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/pc/port_log.h"
#include "platform/pc/timer_channel2.h"

constexpr uint16_t timer_count_port = 0x42;

// The devices behind every port but the timer's count, for port_read.
uint8_t port_read_device(uint16_t port);

// Back-to-back reads of the timer's count (no other access between) are a poll loop waiting for
// the count to reach a mark. Once the loop has been seen to read again after a count, the reads
// that would give such counts are passed over: their time is spent and they are logged, but
// nothing is worked out for them. Returns how many were passed over.
uint32_t port_bus_skip_timer_polls();

struct TimerPolls {
  uint64_t last_access;  // machine.accesses after the last read of the count
  uint8_t last_value;
};
extern TimerPolls timer_polls;

// Devices take effect at the moment of the access; its cost is spent afterwards.
inline uint8_t port_read(uint16_t port) {
  if (port != timer_count_port) {
    uint8_t value = port_read_device(port);
    port_log_read(port, value);
    machine_spend(machine.costs.port_read_ticks);
    return value;
  }
  if (timer_polls.last_access == machine.accesses) port_bus_skip_timer_polls();
  uint8_t value = timer_channel2_read();
  port_log_read(port, value);
  machine_spend(machine.costs.port_read_ticks);
  timer_polls = {machine.accesses, value};
  return value;
}

void port_write(uint16_t port, uint8_t value);

// The bus's shortcuts (the timer's reads answered from what the last one worked out, its polls
// passed over) on or off.
// Nothing a program or a test can see differs; on by default.
void port_bus_use_shortcuts(bool on);

// Puts every device on the bus back into its power-on state.
void port_bus_reset();
