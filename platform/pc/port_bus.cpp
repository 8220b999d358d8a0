#include "platform/pc/port_bus.h"

#include "platform/pc/bios_data_area.h"
#include "platform/pc/interrupt_mask.h"
#include "platform/pc/machine.h"
#include "platform/pc/port_log.h"
#include "platform/pc/printer_dac.h"
#include "platform/pc/sampling_input.h"
#include "platform/pc/system_control_port.h"
#include "platform/pc/timer_channel2.h"

namespace {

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
      timer_control_write(value);
      break;
    case 0x61:
      system_control_write(value);
      break;
    default:
      if (is_dac_port(port)) dac_write(value);
      break;
  }
  port_log_write(port, value);
  machine_spend(machine.costs.port_write_ticks);
}

void port_bus_use_shortcuts(bool on) { timer_channel2_keep_reads(on); }

void port_bus_reset() {
  dac_reset();
  interrupt_mask_reset();
  timer_channel2_reset();
  system_control_reset();
  port_log_reset();
}
