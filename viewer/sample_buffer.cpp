/*
 * Fills by linear address, so that a count above 64 KB does not wrap within a segment.
 */
#include "viewer/sample_buffer.h"

void fill_bytes(FarPointer start, uint32_t count, uint8_t value) {
  uint32_t linear = far_linear(start);
  for (uint32_t i = 0; i < count; ++i) memory_write8(linear + i, value);
}
