// The 8x16 text font: one byte per glyph row, the leftmost pixel in the top bit.
// Indexed by character code (Latin-1); characters the font lacks are blank.
#pragma once
#include <cstdint>

extern const uint8_t font8x16[256][16];
