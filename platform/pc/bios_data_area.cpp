/*
 * Sets the BIOS words at reset and reads them at a cost in virtual time.
 */
#include "platform/pc/bios_data_area.h"

uint16_t bda_read_word(uint16_t offset) {
  // Read before the cost is spent, as that may run the host's slice.
  uint16_t value = bda_word(offset);
  machine_spend(machine.costs.bda_word_read_ticks);
  return value;
}

void bda_reset() {
  bda_set_word(bda_printer_base_offset + 0, 0x378);  // LPT1
  bda_set_word(bda_printer_base_offset + 2, 0x278);  // LPT2
  bda_set_word(bda_printer_base_offset + 4, 0);      // no LPT3
  bda_set_word(bda_keyboard_head_offset, bda_keyboard_buffer_start);
  bda_set_word(bda_keyboard_tail_offset, bda_keyboard_buffer_start);
}
