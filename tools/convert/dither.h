// Unsigned 8-bit samples (0x80 the centre) from a signal in -1..1.
#pragma once
#include <cstdint>
#include <vector>

// Values already on the 8-bit grid (an 8-bit source at its own rate, digital silence) are kept
// exactly; anything finer gets triangular (TPDF) dither of +-1 step before rounding, from a fixed
// seed so that a conversion always gives the same bytes.
std::vector<uint8_t> to_unsigned_8bit(const std::vector<float>& signal);
