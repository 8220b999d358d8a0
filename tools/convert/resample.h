// Changing the sample rate of a mono signal with libsamplerate's best sinc converter.
#pragma once
#include <vector>

#include "tools/convert/status.h"

// False when libsamplerate cannot convert by this ratio (beyond 1/256..256).
bool can_resample(double ratio);
// `to` gets about from.size() x ratio samples, output rate / input rate = ratio.
Status resample(const std::vector<float>& from, double ratio, std::vector<float>& to);
// Input samples the converter needs beyond the last one it should turn into output.
long resample_lookahead_samples(double ratio);
