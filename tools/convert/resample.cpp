#include "tools/convert/resample.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

bool can_resample(double ratio) { return src_is_valid_ratio(ratio) != 0; }

Status resample(const std::vector<float>& from, double ratio, std::vector<float>& to) {
  to.assign(size_t(std::ceil(double(from.size()) * ratio)) + 16, 0.0f);
  SRC_DATA data{};
  data.data_in = from.data();
  data.input_frames = long(from.size());
  data.data_out = to.data();
  data.output_frames = long(to.size());
  data.src_ratio = ratio;
  int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
  if (error != 0) return failure(std::string("cannot resample: ") + src_strerror(error));
  to.resize(size_t(data.output_frames_gen));
  return success();
}

// The best sinc filter reaches about 150 zero crossings each side; when the rate goes down they
// are spread over 1 / ratio input samples each.
long resample_lookahead_samples(double ratio) { return long(std::ceil(400.0 / std::min(ratio, 1.0))); }
