// The I/O port bus: byte reads and writes dispatched to the device behind each port.
// A port with nothing behind it takes writes without effect and reads 0xFF.
#pragma once
#include <cstdint>

uint8_t port_read(uint16_t port);
void port_write(uint16_t port, uint8_t value);

// Puts every device on the bus back into its power-on state.
void port_bus_reset();
