#include "platform/pc/port_bus.h"

#include "platform/pc/machine.h"
#include "platform/pc/printer_dac.h"

// Devices take effect at the moment of the access; its cost is spent afterwards.
uint8_t port_read(uint16_t port) {
  uint8_t value = 0xFF;
  switch (port) {
    default:
      break;
  }
  machine_spend(machine.costs.port_read_ticks);
  return value;
}

void port_write(uint16_t port, uint8_t value) {
  switch (port) {
    default:
      (void)value;
      break;
  }
  machine_spend(machine.costs.port_write_ticks);
}

void port_bus_reset() { dac_reset(); }
