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

// Devices take effect at the moment of the access; its cost is spent afterwards.
inline uint8_t port_read(uint16_t port) {
  uint8_t value = port == timer_count_port ? timer_channel2_read() : port_read_device(port);
  port_log_read(port, value);
  machine_spend(machine.costs.port_read_ticks);
  return value;
}

void port_write(uint16_t port, uint8_t value);

// The bus's shortcuts (the timer's reads answered from what the last one worked out) on or off.
// Nothing a program or a test can see differs; on by default.
void port_bus_use_shortcuts(bool on);

// Puts every device on the bus back into its power-on state.
void port_bus_reset();
