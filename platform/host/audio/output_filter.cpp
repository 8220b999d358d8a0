#include "platform/host/audio/output_filter.h"

#include <cmath>

#include "platform/host/audio/bessel_i0.h"
#include "platform/host/audio/output_clock.h"
#include "platform/pc/machine.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// The pass band ends at 0.42 of the sample rate and the stop band starts at half of it, at least
// 60 dB down (66 dB designed, for the kernel's rounding to floats): a tone below 0.42 fs has its
// first image above 0.58 fs, deep in the stop band.
constexpr double pass_edge_per_rate = 0.42;
constexpr double stop_edge_per_rate = 0.5;
constexpr double attenuation_db = 66.0;
// Above this the step renderer's own band limit does the work: nothing is left to take out.
constexpr double highest_stop_edge_hz = 21'500.0;
// A new period is taken once a write's spacing differs from it by an eighth; the spacing of one
// rate varies by a clock of the poll's, far less. A gap longer than the slowest period (a pause
// between sounds) says nothing of the rate.
constexpr uint64_t slowest_period_ticks = 257 * ticks_per_timer_clock + 2 * ticks_per_timer_clock;
constexpr int lanes = 8;  // partial sums the compiler keeps in vector registers

void design(OutputFilter& filter, uint64_t period_ticks) {
  filter.period_ticks = period_ticks;
  double rate_hz = double(oscillator_hz) / double(period_ticks);
  double stop_hz = stop_edge_per_rate * rate_hz;
  int taps = 0;
  if (stop_hz < highest_stop_edge_hz) {
    double width = 2 * pi * (stop_edge_per_rate - pass_edge_per_rate) * rate_hz / sound_rate_hz;
    taps = int(std::ceil((attenuation_db - 7.95) / (2.285 * width))) | 1;
    if (taps > output_filter_max_taps - lanes) taps = (output_filter_max_taps - lanes) | 1;
  }
  double cutoff = (pass_edge_per_rate + stop_edge_per_rate) / 2 * rate_hz / sound_rate_hz;
  double beta = 0.1102 * (attenuation_db - 8.7);
  double middle = (taps - 1) / 2.0, sum = 0.0;
  double kernel[output_filter_max_taps];
  for (int i = 0; i < taps; ++i) {
    double x = i - middle, edge = middle > 0 ? x / middle : 0.0;
    double sinc = x == 0.0 ? 1.0 : std::sin(2 * pi * cutoff * x) / (2 * pi * cutoff * x);
    kernel[i] = sinc * bessel_i0(beta * std::sqrt(1.0 - edge * edge));
    sum += kernel[i];
  }
  // Padded with zeros to whole lanes; a unit gain at 0 Hz.
  filter.taps = taps == 0 ? 0 : (taps + lanes - 1) / lanes * lanes;
  for (int i = 0; i < filter.taps; ++i) filter.kernel[i] = i < taps ? float(kernel[i] / sum) : 0.0f;
  for (float& frame : filter.history) frame = 0.0f;
  filter.head = 0;
}

}  // namespace

void output_filter_reset(OutputFilter& filter) {
  filter.last_write_ticks = 0;
  filter.period_ticks = 0;
  filter.taps = 0;
  filter.head = 0;
}

void output_filter_follow(OutputFilter& filter, const std::vector<DacWrite>& writes) {
  for (const DacWrite& write : writes) {
    uint64_t spacing = write.at_ticks - filter.last_write_ticks;
    bool spaced_by_a_period = filter.last_write_ticks != 0 && spacing > 0 && spacing <= slowest_period_ticks;
    filter.last_write_ticks = write.at_ticks;
    if (!spaced_by_a_period) continue;
    uint64_t off = spacing > filter.period_ticks ? spacing - filter.period_ticks : filter.period_ticks - spacing;
    if (filter.period_ticks == 0 || off * 8 > filter.period_ticks) design(filter, spacing);
  }
}

void output_filter_run(OutputFilter& filter, std::vector<int16_t>& frames) {
  int taps = filter.taps;
  if (taps == 0) return;
  for (int16_t& frame : frames) {
    filter.history[filter.head] = filter.history[filter.head + taps] = frame;
    filter.head = filter.head + 1 == taps ? 0 : filter.head + 1;
    const float* __restrict window = filter.history + filter.head;
    const float* __restrict kernel = filter.kernel;
    float sums[lanes] = {};
    for (int i = 0; i < taps; i += lanes) {
      for (int lane = 0; lane < lanes; ++lane) sums[lane] += kernel[i + lane] * window[i + lane];
    }
    float sum = 0.0f;
    for (float lane_sum : sums) sum += lane_sum;
    long level = std::lround(sum);
    frame = int16_t(level > 32767 ? 32767 : level < -32768 ? -32768 : level);
  }
}
