// The one memory block that holds the sound: a 16-byte header slot, the sample area of four
// 64000-byte blocks, and a 16-byte guard of silence. Offsets are 32-bit from the sample area.
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

constexpr uint16_t sample_buffer_paragraphs = 16002;
constexpr uint32_t header_slot_bytes = 16;
constexpr uint32_t sample_area_bytes = 256000;
constexpr uint32_t guard_bytes = 16;
constexpr uint32_t block_bytes = 64000;
constexpr uint32_t section_bytes = 640;
constexpr int16_t last_block = 3;
constexpr int16_t last_section = 99;
constexpr uint8_t silence = 0x80;

struct SampleBuffer {
  uint16_t segment;  // the allocation's first paragraph: the header slot
};

inline FarPointer header_slot_address(SampleBuffer buffer) { return far_at(buffer.segment, 0); }

// The far address of sample offset `offset` (0..256000, and the guard after it).
inline FarPointer sample_address(SampleBuffer buffer, uint32_t offset) {
  return far_at(buffer.segment, header_slot_bytes + offset);
}

inline uint8_t sample_at(SampleBuffer buffer, uint32_t offset) {
  return memory_read8(far_linear(sample_address(buffer, offset)));
}

// Sets `count` bytes from `start` on to `value`.
void fill_bytes(FarPointer start, uint32_t count, uint8_t value);
