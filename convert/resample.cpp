#include "convert/resample.h"

#include <string>

namespace {

constexpr double widest_ratio = 256.0;

}  // namespace

bool can_resample(double ratio) { return ratio >= 1.0 / widest_ratio && ratio <= widest_ratio; }

Status resampler_begin(double input_rate_hz, double output_rate_hz, Resampler& resampler) {
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_16_BITQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  resampler.soxr = soxr_create(input_rate_hz, output_rate_hz, 1, &error, nullptr, &quality, &runtime);
  if (error) return failure(std::string("cannot resample: ") + error);
  return success();
}

Status resample_block(Resampler& resampler, const float* input, size_t count, float* output, size_t room, size_t& taken,
                      size_t& produced) {
  produced = 0;
  taken = 0;
  // soxr takes less input than it is given only while its output has no room; keep feeding
  // until the block is in or the output is full. At the end, drain until nothing comes out.
  while (produced < room) {
    size_t used = 0;
    size_t made = 0;
    soxr_error_t error = soxr_process(resampler.soxr, input ? input + taken : nullptr, count - taken, &used,
                                      output + produced, room - produced, &made);
    if (error) return failure(std::string("cannot resample: ") + error);
    taken += used;
    produced += made;
    if (input ? taken == count || (used == 0 && made == 0) : made == 0) break;
  }
  return success();
}

void resampler_end(Resampler& resampler) {
  if (resampler.soxr) soxr_delete(resampler.soxr);
  resampler.soxr = nullptr;
}
