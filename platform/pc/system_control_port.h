// The system control port 0x61: the byte last written, whose bit 0 gates timer channel 2.
// Models no speaker sound, refresh toggle, channel 2 output bit or parity status on reads.
//
//   bit 0  timer channel 2 gate        bit 1  speaker data (kept, not sounded)
//   bits 2-7  kept as written
#pragma once
#include <cstdint>

uint8_t system_control_read();
void system_control_write(uint8_t value);

// Gate and speaker off.
void system_control_reset();
