/*
 * Stores the port's byte for reading back and forwards its gate bit on every write.
 */
#include "platform/pc/system_control_port.h"

#include "platform/pc/timer_channel2.h"

namespace {

constexpr uint8_t channel2_gate_bit = 0x01;

uint8_t control;

}  // namespace

uint8_t system_control_read() { return control; }

void system_control_write(uint8_t value) {
  control = value;
  timer_channel2_set_gate(value & channel2_gate_bit);
}

// Does not touch the timer's gate; port_bus_reset clears that through timer_channel2_reset.
void system_control_reset() { control = 0; }
