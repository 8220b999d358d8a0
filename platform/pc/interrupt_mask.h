// The interrupt mask register of the master interrupt controller, port 0x21: one byte, bit n
// masking IRQ n. Models the register only; no interrupt is raised, so a mask changes nothing else.
#pragma once
#include <cstdint>

uint8_t interrupt_mask_read();
void interrupt_mask_write(uint8_t mask);

// As the BIOS leaves it: IRQ 0, 1, 2 and 6 unmasked (0xB8).
void interrupt_mask_reset();
