/*
 * Hands out paragraph ranges of a fixed arena from a 16-entry table in which blocks never overlap.
 * Allocation tries candidate starts against that table, and freeing clears the entry whose start
 * segment matches. Until a reset sets the arena's end, every request fails, because the end is
 * still zero.
 */
#include "platform/dos/dos_memory.h"

namespace {

constexpr uint16_t arena_first_segment = 0x0800;  // above DOS and the program's own image
constexpr uint16_t arena_end_segment = 0xA000;    // the 640 KiB line
constexpr int max_blocks = 16;

struct MemoryBlock {
  uint16_t segment;
  uint16_t paragraphs;  // 0: the entry is unused
};

struct DosMemory {
  uint32_t arena_end;  // first segment past the arena
  MemoryBlock blocks[max_blocks];
} dos_memory;

// Ranges are half-open, so blocks that merely touch do not overlap; the sums are 32-bit so that
// they cannot wrap at 0xFFFF.
bool overlaps_a_block(uint32_t segment, uint32_t paragraphs) {
  for (const MemoryBlock& b : dos_memory.blocks) {
    if (b.paragraphs && segment < uint32_t(b.segment) + b.paragraphs && b.segment < segment + paragraphs) return true;
  }
  return false;
}

}  // namespace

void dos_memory_reset(uint32_t free_bytes) {
  dos_memory = {};
  // 65536 bytes are 0x1000 paragraphs, which puts the end at 0x1800.
  uint32_t end = arena_first_segment + free_bytes / 16;
  dos_memory.arena_end = end < arena_end_segment ? end : arena_end_segment;
}

uint16_t alloc_paragraphs(uint16_t paragraphs, uint16_t& segment) {
  MemoryBlock* entry = nullptr;
  for (MemoryBlock& b : dos_memory.blocks) {
    if (!b.paragraphs) entry = &b;
  }
  if (!entry || paragraphs == 0) return dos_error_insufficient_memory;
  // First fit: try the arena start and the end of every block.
  uint32_t candidates[max_blocks + 1] = {arena_first_segment};
  for (int i = 0; i < max_blocks; ++i) {
    const MemoryBlock& b = dos_memory.blocks[i];
    // An unused entry repeats the arena start; the duplicate try cannot change the result.
    candidates[i + 1] = b.paragraphs ? uint32_t(b.segment) + b.paragraphs : arena_first_segment;
  }
  for (uint32_t start : candidates) {
    if (start + paragraphs <= dos_memory.arena_end && !overlaps_a_block(start, paragraphs)) {
      *entry = {uint16_t(start), paragraphs};
      segment = uint16_t(start);
      return 0;
    }
  }
  return dos_error_insufficient_memory;
}

uint16_t free_paragraphs(uint16_t segment) {
  for (MemoryBlock& b : dos_memory.blocks) {
    if (b.paragraphs && b.segment == segment) {
      b = {};
      return 0;
    }
  }
  return dos_error_invalid_block;
}
