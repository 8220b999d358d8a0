// The 8-bit converter on the first printer port's data register: each write is a step of the
// output level at its virtual time, kept in order for the host. Models no status or control port.
#pragma once
#include <cstdint>
#include <vector>

struct DacWrite {
  uint64_t at_ticks;
  uint8_t value;
};

// Called by the port bus for a write to the first printer port's data register.
void dac_write(uint8_t value);

// Every write since the reset or the last take, oldest first.
const std::vector<DacWrite>& dac_writes();

// Moves the kept writes into `out` (replacing its contents) and forgets them.
void dac_take_writes(std::vector<DacWrite>& out);

// The level the converter puts out now: the last value written, 0x80 before any write.
uint8_t dac_level();

void dac_reset();
