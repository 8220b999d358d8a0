#include "platform/host/audio/step_renderer.h"

#include <cmath>

#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/step_table.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Each converter step moves the output by this much: the full swing is half of 16-bit range,
// which leaves the step's overshoot and the coupling's swing room before clipping.
constexpr double output_per_step = 128.0;
constexpr double coupling_cutoff_hz = 10.0;
const double coupling_pole = std::exp(-2.0 * pi * coupling_cutoff_hz / sound_rate_hz);
constexpr uint64_t pending_mask = step_frames - 1;

// Adds `count` frames of a step of `scale`, `between` of the way from one row to the next, to the
// pending ring from `pending` on (a loop the compiler turns into vector instructions).
void add_step(float* __restrict pending, const float* __restrict early, const float* __restrict late, int count,
              float scale, float between) {
  for (int i = 0; i < count; ++i) pending[i] += scale * (early[i] + between * (late[i] - early[i]));
}

void hand_out(StepRenderer& renderer, uint64_t end_frame, std::vector<int16_t>& out) {
  for (; renderer.next_frame < end_frame; ++renderer.next_frame) {
    float& slope = renderer.pending[renderer.next_frame & pending_mask];
    double coupled = slope + coupling_pole * renderer.coupled;
    slope = 0.0f;
    if (std::fabs(coupled) < 1e-9) coupled = 0.0;  // settled: keep denormals out of the loop
    renderer.coupled = coupled;
    double sample = std::lround(coupled * output_per_step);
    out.push_back(int16_t(sample > 32767 ? 32767 : sample < -32768 ? -32768 : sample));
  }
}

}  // namespace

void step_renderer_reset(StepRenderer& renderer, uint64_t now_ticks, uint8_t level) {
  for (float& slope : renderer.pending) slope = 0.0f;
  renderer.next_frame = frame_at_ticks(now_ticks) + 1;
  renderer.coupled = 0.0;
  renderer.level = level;
}

// A frame is settled once no later write can reach it: a write in frame k rises over frames
// k + 1 .. k + step_frames, and no write is later than now.
void step_renderer_render(StepRenderer& renderer, uint64_t now_ticks, std::vector<int16_t>& out) {
  hand_out(renderer, frame_at_ticks(now_ticks) + 1, out);
}

void step_renderer_write(StepRenderer& renderer, uint64_t at_ticks, uint8_t value, std::vector<int16_t>& out) {
  step_renderer_render(renderer, at_ticks, out);
  int height = int(value) - int(renderer.level);
  renderer.level = value;
  if (height == 0) return;
  uint64_t frame = frame_at_ticks(at_ticks);
  uint64_t phase_units = frame_phase_at_ticks(at_ticks) * step_phases;
  if (frame + 1 < renderer.next_frame) {  // from before the renderer started: it lands now
    frame = renderer.next_frame - 1;
    phase_units = 0;
  }
  int row = int(phase_units / frame_units_per_frame);
  float between = float(double(phase_units % frame_units_per_frame) / frame_units_per_frame);
  // Ring slot first + i holds frame frame + 1 + i, wrapping round to slot 0.
  int first = int((frame + 1) & pending_mask);
  const float* early = step_table.slope[row];
  const float* late = step_table.slope[row + 1];
  float scale = float(height);
  int to_end = step_frames - first;
  add_step(renderer.pending + first, early, late, to_end, scale, between);
  add_step(renderer.pending, early + to_end, late + to_end, first, scale, between);
}
