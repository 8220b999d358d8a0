#include "platform/host/audio/capture_sampler.h"

#include <cmath>
#include <cstring>

#include "platform/host/audio/bessel_i0.h"
#include "platform/host/audio/output_clock.h"
#include "platform/pc/machine.h"

namespace {

// The low-pass adapts to the reads: its cutoff is 0.44 of their rate (so it is 70 dB down at half
// that rate). The recorder's rate code is not known here, but its reads come one per sample
// period, so their spacing tells the rate. Before any spacing is seen the default rate code 132
// is assumed. Reads faster than 45 kHz (rate codes from 231) would put the cutoff above the
// 20 kHz that the capture device passes: there the frames are only interpolated, by a cubic.
constexpr double cutoff_per_read_rate = 0.44;
constexpr double cutoff_limit_hz = 20'000.0;
constexpr double default_read_period_ticks = 125.0 * ticks_per_timer_clock;
constexpr uint64_t longest_read_period_ticks = 20 * ticks_per_ms;  // longer gaps are pauses
constexpr double read_period_smoothing = 1.0 / 16.0;
// The windowed sinc reaches this many periods of the cutoff each side.
constexpr int kernel_reach_periods = 8;
constexpr int kernel_steps_per_period = 256;
constexpr int longest_reach_frames = 400;
constexpr double kaiser_beta = 6.8;
constexpr double pi = 3.14159265358979323846;
// The reads stay a period, the reads' run ahead and the frames' lateness behind the newest frame,
// and this much more for the low-pass's reach ahead and a slice, with room for the period's jitter.
constexpr int64_t reach_and_slice_frames = 384;
// Lags outside the delivery's unevenness by more than these, when frames come in, mean the
// device's clock has drifted from virtual time or a period came late: the reads are put back to
// the fixed latency.
constexpr int64_t late_by_frames = 224;
constexpr uint64_t ring_mask = capture_ring_frames - 1;

// The kernel's shape against u = distance x cutoff, from 0 on, with each step's rise to the next
// kept beside it. It runs on in zeros past the reach to the farthest tap (u under reach + 1/2),
// so that a lookup needs no test.
constexpr int kernel_steps = kernel_reach_periods * kernel_steps_per_period;
constexpr int kernel_table_steps = kernel_steps + kernel_steps_per_period / 2 + 2;
struct KernelStep {
  float value, rise;
};
struct KernelTable {
  KernelStep step[kernel_table_steps];
};

KernelTable make_kernel_table() {
  KernelTable table{};
  float value[kernel_steps + 1];
  for (int s = 0; s <= kernel_steps; ++s) {
    double u = double(s) / kernel_steps_per_period, edge = u / kernel_reach_periods;
    double arg = 2.0 * u;
    double sinc = s == 0 ? 1.0 : std::sin(pi * arg) / (pi * arg);
    value[s] = edge >= 1.0 ? 0.0f : float(sinc * bessel_i0(kaiser_beta * std::sqrt(1.0 - edge * edge)));
  }
  for (int s = 0; s < kernel_steps; ++s) table.step[s] = {value[s], value[s + 1] - value[s]};
  return table;
}

const KernelTable kernel_table = make_kernel_table();

float kernel_at(double u) {
  double position = std::fabs(u) * kernel_steps_per_period;
  int step = int(position);
  float between = float(position - step);
  const KernelStep& at = kernel_table.step[step];
  return at.value + between * at.rise;
}

int64_t read_position_units(const CaptureSampler& sampler, uint64_t ticks) {
  return int64_t(ticks * frame_units_per_tick) + sampler.read_offset_units;
}

void anchor_at(CaptureSampler& sampler, int64_t frame, uint64_t now_ticks) {
  sampler.read_offset_units = frame * int64_t(frame_units_per_frame) - int64_t(now_ticks * frame_units_per_tick);
  sampler.anchored = true;
}

void anchor(CaptureSampler& sampler, uint64_t now_ticks) {
  anchor_at(sampler, int64_t(sampler.frames_written) - sampler.latency_frames, now_ticks);
}

// The read spacing in whole timer clocks, the unit of the recorder's rate: the low-pass's weights
// are worked out for that and kept while it holds, not for each read's jitter.
uint32_t read_period_clocks(const CaptureSampler& sampler) {
  return uint32_t(sampler.read_period_ticks / double(ticks_per_timer_clock) + 0.5);
}

double cutoff_hz(uint32_t period_clocks) {
  return cutoff_per_read_rate * double(oscillator_hz) / double(period_clocks * ticks_per_timer_clock);
}

// Reads this many timer clocks apart or closer have a cutoff at or above the limit.
const uint32_t longest_cubic_period_clocks =
    uint32_t(cutoff_per_read_rate * double(oscillator_hz) / (double(ticks_per_timer_clock) * cutoff_limit_hz));

// Frame n; frames not yet come hold the newest one, frames already overwritten the oldest kept.
float frame_at(const CaptureSampler& sampler, int64_t n) {
  int64_t newest = int64_t(sampler.frames_written) - 1;
  int64_t oldest = newest - (capture_ring_frames - 1) < 0 ? 0 : newest - (capture_ring_frames - 1);
  return sampler.frames[uint64_t(n > newest ? newest : n < oldest ? oldest : n) & ring_mask];
}

// The weights and frames go eight lanes at a time, in whatever vectors the processor has.
constexpr int vector_floats = 8;
typedef float Lanes __attribute__((vector_size(vector_floats * sizeof(float))));

// The windowed sinc at `cutoff` (cycles a frame), a row for each phase step: as many steps between
// two frames as the kernel table has over that distance, so that a read's weights, the blend of
// the two rows about its phase, are as fine as the table's own.
void make_weights(CaptureSampler& sampler, uint32_t period_clocks) {
  double cutoff = cutoff_hz(period_clocks) / sound_rate_hz;
  int reach = int(kernel_reach_periods / cutoff) + 1;
  if (reach > longest_reach_frames) reach = longest_reach_frames;
  int taps = (2 * reach + vector_floats - 1) / vector_floats * vector_floats;
  int phases = int(std::ceil(cutoff * kernel_steps_per_period));
  if (phases > capture_weight_floats / taps - 1) phases = capture_weight_floats / taps - 1;
  if (phases > capture_weight_rows - 1) phases = capture_weight_rows - 1;
  for (int row = 0; row <= phases; ++row) {
    float* weight = sampler.weights + row * taps;
    double phase = double(row) / phases, sum = 0.0;
    for (int i = 0; i < taps; ++i) {
      weight[i] = i < 2 * reach ? kernel_at((double(i - reach + 1) - phase) * cutoff) : 0.0f;
      sum += weight[i];
    }
    sampler.weight_sums[row] = sum;
  }
  sampler.weights_period_clocks = period_clocks;
  sampler.weight_reach = reach;
  sampler.weight_taps = taps;
  sampler.weight_phases = phases;
}

// Built for AVX2 too, where the processor has it: its wider vectors take the two rows' sums in
// half the steps, with the same arithmetic (no fused multiply-adds) and so the same bytes.
#if defined(__x86_64__)
#define ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define ALSO_FOR_AVX2
#endif

// The frames about `centre` weighted by the rows on either side of `phase` after it, blended by
// where the phase falls between the rows.
ALSO_FOR_AVX2 double filtered(const CaptureSampler& sampler, int64_t centre, double phase) {
  int reach = sampler.weight_reach, taps = sampler.weight_taps;
  double step = phase * sampler.weight_phases;
  int row = int(step);
  if (row >= sampler.weight_phases) row = sampler.weight_phases - 1;
  double between = step - row;
  const float* below = sampler.weights + row * taps;
  const float* above = below + taps;
  float clamped[2 * longest_reach_frames + vector_floats];
  int64_t first = centre - reach + 1, newest = int64_t(sampler.frames_written) - 1;
  const float* frame = clamped;
  if (first >= 0 && first > newest - capture_ring_frames && centre + reach <= newest &&
      (uint64_t(first) & ring_mask) + uint64_t(taps) <= capture_ring_frames) {
    frame = sampler.frames + (uint64_t(first) & ring_mask);
  } else {
    for (int i = 0; i < taps; ++i) clamped[i] = frame_at(sampler, first + i);
  }
  Lanes low{}, high{};
  for (int i = 0; i < taps; i += vector_floats) {
    Lanes lower, upper, frames;
    std::memcpy(&lower, below + i, sizeof lower);
    std::memcpy(&upper, above + i, sizeof upper);
    std::memcpy(&frames, frame + i, sizeof frames);
    low += lower * frames;
    high += upper * frames;
  }
  double sum_low = 0.0, sum_high = 0.0;
  for (int lane = 0; lane < vector_floats; ++lane) {
    sum_low += low[lane];
    sum_high += high[lane];
  }
  double weights = (1.0 - between) * sampler.weight_sums[row] + between * sampler.weight_sums[row + 1];
  return ((1.0 - between) * sum_low + between * sum_high) / weights;
}

}  // namespace

void capture_sampler_reset(CaptureSampler& sampler, CaptureDelivery delivery) {
  int64_t period = delivery.period_frames, late = delivery.late_frames;
  sampler.latency_frames = period + delivery.ahead_frames + late + reach_and_slice_frames;
  sampler.shortest_lag_frames = sampler.latency_frames - late - late_by_frames;
  sampler.longest_lag_frames = sampler.latency_frames + period + late;
  for (float& frame : sampler.frames) frame = 0.0f;
  sampler.frames_written = 0;
  sampler.anchored = false;
  sampler.read_offset_units = 0;
  sampler.last_read_ticks = 0;
  sampler.read_period_ticks = default_read_period_ticks;
  sampler.weights_period_clocks = 0;
}

void capture_sampler_push(CaptureSampler& sampler, const int16_t* frames, size_t count, uint64_t now_ticks) {
  if (count == 0) return;
  for (size_t i = 0; i < count; ++i) sampler.frames[(sampler.frames_written + i) & ring_mask] = frames[i];
  sampler.frames_written += count;
  if (!sampler.anchored) return anchor(sampler, now_ticks);
  int64_t lag =
      int64_t(sampler.frames_written) - read_position_units(sampler, now_ticks) / int64_t(frame_units_per_frame);
  if (lag < sampler.shortest_lag_frames || lag > sampler.longest_lag_frames) anchor(sampler, now_ticks);
}

void capture_sampler_start_at_first_frame(CaptureSampler& sampler, uint64_t now_ticks) {
  anchor_at(sampler, 0, now_ticks);
}

uint8_t capture_sampler_level(CaptureSampler& sampler, uint64_t at_ticks) {
  if (sampler.last_read_ticks != 0 && at_ticks > sampler.last_read_ticks &&
      at_ticks - sampler.last_read_ticks < longest_read_period_ticks) {
    sampler.read_period_ticks +=
        (double(at_ticks - sampler.last_read_ticks) - sampler.read_period_ticks) * read_period_smoothing;
  }
  sampler.last_read_ticks = at_ticks;
  if (!sampler.anchored) return 0x80;

  int64_t units = read_position_units(sampler, at_ticks);
  if (units < 0) units = 0;
  int64_t centre = units / int64_t(frame_units_per_frame);
  double phase = double(units % int64_t(frame_units_per_frame)) / double(frame_units_per_frame);
  double value;
  uint32_t period_clocks = read_period_clocks(sampler);
  if (period_clocks <= longest_cubic_period_clocks) {  // Catmull-Rom through the four nearest frames
    double a = frame_at(sampler, centre - 1), b = frame_at(sampler, centre), c = frame_at(sampler, centre + 1),
           d = frame_at(sampler, centre + 2);
    value = b + 0.5 * phase * (c - a + phase * (2 * a - 5 * b + 4 * c - d + phase * (3 * (b - c) + d - a)));
  } else {
    if (period_clocks != sampler.weights_period_clocks) make_weights(sampler, period_clocks);
    value = filtered(sampler, centre, phase);
  }
  double steps = value / 256.0;  // rounded half away from 0, as lround does, without its call
  long level = 0x80 + (steps >= 0.0 ? long(steps + 0.5) : -long(0.5 - steps));
  return uint8_t(level > 255 ? 255 : level < 0 ? 0 : level);
}
