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
//
// A read that changes nothing else (low-byte or high-byte access) is answered from the count
// byte last worked out while it still holds, or is one clock lower: a poll of the count costs a
// compare instead of the arithmetic. The answer is the same either way.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"

// The byte a read gives from tick `from_ticks` for `span_ticks` ticks (0: nothing kept); when
// `counts_down`, the byte one lower for the input clock after that.
struct TimerReadCache {
  uint64_t from_ticks;
  uint64_t span_ticks;
  uint8_t value;
  bool counts_down;
};
extern TimerReadCache timer_read_cache;

// Works the count out from the clock and keeps what the next reads may reuse.
uint8_t timer_channel2_read_count();

// Port 0x42 read: a byte of the running count.
inline uint8_t timer_channel2_read() {
  TimerReadCache& cache = timer_read_cache;
  uint64_t into = machine.now_ticks - cache.from_ticks;
  if (into < cache.span_ticks) return cache.value;
  if (cache.counts_down && into < 2 * ticks_per_timer_clock) {
    cache.from_ticks += ticks_per_timer_clock;
    return --cache.value;
  }
  return timer_channel2_read_count();
}

// Off: every read works the count out again (the tests compare both ways).
void timer_channel2_keep_reads(bool on);

void timer_channel2_write(uint8_t value);    // port 0x42 write: a byte of a new count
void timer_control_write(uint8_t control);   // port 0x43 write
void timer_channel2_set_gate(bool enabled);  // bit 0 of port 0x61

// Unprogrammed: mode 0, low-then-high access, count 0, not counting, gate off.
void timer_channel2_reset();
