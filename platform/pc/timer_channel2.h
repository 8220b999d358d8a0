// Channel 2 of the 8254 interval timer on ports 0x42 (count) and 0x43 (control), clocked at
// 1,193,182 Hz and gated by bit 0 of port 0x61. Models no OUT pin, latch or read-back commands,
// BCD counting, channels 0 and 1, nor the odd-count and mid-cycle reload rules of mode 3.
//
//   control word (port 0x43):  bits 7-6  channel (only 10 = channel 2 is taken)
//                              bits 5-4  access: 01 low byte only, 10 high byte only, 11 low then high
//                                        (00, the latch command, is ignored)
//                              bits 3-1  mode: 3 counts down by 2 and reloads (square wave); every
//                                        other mode counts down by 1 and wraps from 0 to 0xFFFF
//                              bit  0    BCD (ignored: binary counting)
//
// The count is worked out from the time since the last event (load, gate change) in whole timer
// clocks, never stepped. A count written at tick t is loaded at the next input clock after t, and
// that clock does not count down.
#pragma once
#include <cstdint>

uint8_t timer_channel2_read();               // port 0x42 read: a byte of the running count
void timer_channel2_write(uint8_t value);    // port 0x42 write: a byte of a new count
void timer_control_write(uint8_t control);   // port 0x43 write
void timer_channel2_set_gate(bool enabled);  // bit 0 of port 0x61

// Unprogrammed: mode 0, low-then-high access, count 0, not counting, gate off.
void timer_channel2_reset();
