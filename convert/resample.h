// Changing the sample rate of a mono signal block by block with libsoxr, the resampler sox uses,
// at its 16-bit precision: aliases and images over 110 dB down, linear phase, flat to 0.913 of
// the lower Nyquist rate. That is far beyond what 8-bit samples can show (about 50 dB), and
// faster than the finer settings.
#pragma once
#include <soxr.h>

#include <cstddef>

#include "convert/status.h"

struct Resampler {
  soxr_t soxr = nullptr;
};

// False for ratios (output rate / input rate) beyond 1/256..256: filters for those grow huge
// and no rate code needs them from a real source.
bool can_resample(double ratio);
Status resampler_begin(double input_rate_hz, double output_rate_hz, Resampler& resampler);
// Takes up to `count` input samples, or the end of the input when `input` is null, until they are
// in or `room` output samples are made; `taken` and `produced` tell how many. Input not taken is
// for the next call, as is the rest of the end while `produced` is `room`.
Status resample_block(Resampler& resampler, const float* input, size_t count, float* output, size_t room, size_t& taken,
                      size_t& produced);
void resampler_end(Resampler& resampler);
