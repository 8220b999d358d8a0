// The band-limited step that the renderer places at each converter write, tabulated at phases of
// a frame. The table is integrated at build time (step_table_gen prints it): at the program's
// start the integration took about 19 ms before the window could show.
#pragma once
#include <cmath>
#include <vector>

#include "platform/host/audio/bessel_i0.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/step_renderer.h"

// Phases of a frame the step is tabulated at; a step between two is interpolated linearly.
constexpr int step_phases = 256;

// slope[r][i]: the rise of a unit step at phase r / step_phases in frame i after the write's
// frame. Each row once: the writes between two wake-ups reach most rows, and a table half the
// size stays in the cache while the host sleeps.
struct StepTable {
  float slope[step_phases + 1][step_frames];
};

// The table as built into the program.
extern const StepTable step_table;

namespace step_integral {

// The step is the running integral of a Kaiser-windowed sinc: flat to 19.5 kHz, more than 80 dB
// down from 23.5 kHz, so nothing above half the frame rate folds back into what is heard.
constexpr double cutoff_per_frame = 21'500.0 / sound_rate_hz;
constexpr double kaiser_beta = 8.0;
constexpr int kernel_half_frames = step_half_frames - 1;
constexpr double pi = 3.14159265358979323846;

inline double kernel(double x) {
  double edge = x / kernel_half_frames;
  if (edge <= -1.0 || edge >= 1.0) return 0.0;
  double arg = 2.0 * cutoff_per_frame * x;
  double sinc = arg == 0.0 ? 1.0 : std::sin(pi * arg) / (pi * arg);
  return 2.0 * cutoff_per_frame * sinc * bessel_i0(kaiser_beta * std::sqrt(1.0 - edge * edge)) / bessel_i0(kaiser_beta);
}

}  // namespace step_integral

// Integrates the kernel (Simpson's rule, 8 steps a cell) and tabulates the step from it: what
// step_table holds, bit for bit.
inline void integrate_step_table(StepTable& table) {
  using namespace step_integral;
  // integral[m]: the kernel's integral up to -(kernel_half + 2) + m / step_phases.
  constexpr int grid = (2 * kernel_half_frames + 4) * step_phases + 1;
  std::vector<double> integral(grid);
  constexpr double start = -(kernel_half_frames + 2.0);
  constexpr double cell = 1.0 / step_phases;
  constexpr int simpson_steps = 8;
  integral[0] = 0.0;
  for (int m = 1; m < grid; ++m) {
    double a = start + (m - 1) * cell, h = cell / simpson_steps, area = 0.0;
    for (int s = 0; s < simpson_steps; ++s) {
      double x = a + s * h;
      area += h / 6.0 * (kernel(x) + 4.0 * kernel(x + h / 2) + kernel(x + h));
    }
    integral[m] = integral[m - 1] + area;
  }
  double total = integral[grid - 1];
  auto step_at = [&](int j, int r) {  // the step's height at j - r / step_phases frames
    return integral[(j + kernel_half_frames + 2) * step_phases - r] / total;
  };
  for (int r = 0; r <= step_phases; ++r) {
    for (int i = 0; i < step_frames; ++i) {
      int j = i - step_half_frames + 1;
      table.slope[r][i] = float(step_at(j, r) - step_at(j - 1, r));
    }
  }
}
