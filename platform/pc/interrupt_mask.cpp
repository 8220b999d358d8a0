/*
 * Keeps one byte that reads back as last written or reset.
 */
#include "platform/pc/interrupt_mask.h"

namespace {

uint8_t mask;

}  // namespace

uint8_t interrupt_mask_read() { return mask; }
void interrupt_mask_write(uint8_t value) { mask = value; }
void interrupt_mask_reset() { mask = 0xB8; }
