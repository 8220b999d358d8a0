// Real-mode addressing of the emulated 1 MiB: segment:offset pairs and plain byte access.
// Models the address arithmetic only; no A20 gate, no extended memory.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"

struct FarPointer {
  uint16_t segment;
  uint16_t offset;
};

inline uint32_t far_linear(FarPointer p) { return uint32_t(p.segment) * 16 + p.offset; }

// The normalised far pointer `byte_offset` bytes past the start of paragraph `segment`.
inline FarPointer far_at(uint16_t segment, uint32_t byte_offset) {
  return {uint16_t(segment + (byte_offset >> 4)), uint16_t(byte_offset & 15)};
}

// Byte access wraps at 1 MiB as the 8086's 20 address lines do; callers that must not wrap
// check their spans themselves.
inline uint8_t memory_read8(uint32_t linear) { return machine.memory[linear & (memory_size_bytes - 1)]; }
inline void memory_write8(uint32_t linear, uint8_t value) {
  linear &= memory_size_bytes - 1;
  machine.memory[linear] = value;
  if (linear != machine.newest_write_run.end) machine.newest_write_run.start = linear;
  machine.newest_write_run.end = linear + 1;
}
inline uint16_t memory_read16(uint32_t linear) {
  return uint16_t(memory_read8(linear) | memory_read8(linear + 1) << 8);
}
inline void memory_write16(uint32_t linear, uint16_t value) {
  memory_write8(linear, uint8_t(value));
  memory_write8(linear + 1, uint8_t(value >> 8));
}
