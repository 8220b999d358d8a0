// Unsigned 8-bit samples (0x80 the centre) from a signal in -1..1, taken a block at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Quantizer {
  std::vector<uint8_t> samples;  // so far
  bool on_grid = true;           // every value so far on the 8-bit grid, so the bytes hold them exactly
  size_t clipped = 0;            // samples beyond full scale (-1..1), held at the bytes' ends
};

// Values already on the 8-bit grid (an 8-bit source at its own rate, digital silence) are kept
// exactly when the whole signal is; otherwise every sample gets triangular (TPDF) dither of +-1
// step before rounding, fixed for each sample's place, so that a conversion always gives the same
// bytes however its signal came in blocks.
void quantize(Quantizer& quantizer, const float* signal, size_t count);
