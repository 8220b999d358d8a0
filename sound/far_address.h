// The driver's address operations on segment:offset pairs: the linear address, its normalised
// form (paragraph and offset 0..15), and the far address a 32-bit length further on.
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

// segment x 16 + offset.
uint32_t linear_address(FarPointer address);

// Paragraph linear / 16 and offset linear mod 16; defined below 1 MiB, where the paragraph fits
// 16 bits, and callers keep to that.
FarPointer normalize_address(uint32_t linear);

// The normalised far address `length` bytes past `address` (the sum in 32 bits).
FarPointer advance_address(FarPointer address, uint32_t length);
