// The sample clock: timer channel 2 in mode 4, reloaded and polled by the driver, with IRQ 0
// masked while it runs; and the driver's key test on the BIOS keyboard buffer.
#pragma once
#include <cstdint>

constexpr uint8_t default_rate = 132;  // what a rate code of 0 stands for

// Masks IRQ 0, puts channel 2 in mode 4 with its gate on and a full count. Gives the port 0x61
// byte found at start, for clock_stop.
uint8_t clock_start();

// Polls the count until its low byte is below `rate_code` (1..255), then reloads it with 0xFF:
// one sample period of 257 - rate_code timer clocks.
void clock_wait(uint8_t rate_code);

// Port 0x61 back to `saved_control`, IRQ 0 unmasked, channel 2 in mode 3 with count 1,232.
void clock_stop(uint8_t saved_control);

// True while the BIOS keyboard buffer holds a keystroke; takes nothing out.
bool key_in_buffer();
