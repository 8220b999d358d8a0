#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio_spectrum.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/output_filter.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/pc/machine.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr uint64_t settle_frames = sound_rate_hz / 10;  // past the filter's start

double rate_hz_of(uint8_t rate_code) {
  return double(oscillator_hz) / double((257 - rate_code) * ticks_per_timer_clock);
}

// A tone of 100 converter steps played at `rate_code` for half a second, rendered and (when
// `smooth`) filtered slice by slice as the desktop host does.
std::vector<double> played_tone(uint8_t rate_code, double tone_hz, bool smooth) {
  uint64_t period_ticks = (257 - rate_code) * ticks_per_timer_clock, end_ticks = oscillator_hz / 2;
  StepRenderer renderer;
  step_renderer_reset(renderer, 0, 0x80);
  OutputFilter filter;
  output_filter_reset(filter);
  std::vector<int16_t> all, slice;
  std::vector<DacWrite> writes;
  uint64_t next_write = period_ticks;
  for (uint64_t now = 0; now < end_ticks;) {
    now += ticks_per_ms;
    slice.clear();
    writes.clear();
    for (; next_write <= now; next_write += period_ticks) {
      double t = double(next_write) / oscillator_hz;
      writes.push_back({next_write, uint8_t(std::lround(128.0 + 100.0 * std::sin(2 * pi * tone_hz * t)))});
      step_renderer_write(renderer, writes.back().at_ticks, writes.back().value, slice);
    }
    step_renderer_render(renderer, now, slice);
    if (smooth) {
      output_filter_follow(filter, writes);
      output_filter_run(filter, slice);
    }
    all.insert(all.end(), slice.begin(), slice.end());
  }
  return std::vector<double>(all.begin() + settle_frames, all.end());
}

// The loudest image of the tone around the sample rate and its multiples below 24 kHz, in dB
// relative to the tone.
double loudest_image_db(const Spectrum& spectrum, double rate_hz, double tone_hz) {
  double loudest = 0.0;
  for (double centre = rate_hz; centre - tone_hz < sound_rate_hz / 2; centre += rate_hz) {
    loudest = std::max(loudest, spectrum.peak_near(centre - tone_hz));
    if (centre + tone_hz < sound_rate_hz / 2) loudest = std::max(loudest, spectrum.peak_near(centre + tone_hz));
  }
  return decibels(loudest / spectrum.peak_near(tone_hz));
}

TEST(OutputFilter, SmoothTakesTheImagesOfTheStepsOutAndKeepsTheTone) {
  const uint8_t rate_codes[] = {1, 60, 132, 200};
  for (uint8_t rate_code : rate_codes) {
    double rate_hz = rate_hz_of(rate_code);
    // 1 kHz, and a tone at the pass band's edge, whose image lies closest above half the rate.
    for (double tone_hz : {1000.0, std::round(0.41 * rate_hz)}) {
      Spectrum steps(played_tone(rate_code, tone_hz, false), sound_rate_hz);
      Spectrum smooth(played_tone(rate_code, tone_hz, true), sound_rate_hz);
      // The steps' own images, the zero-order hold's: for 1 kHz at 132 about 18.5 dB below the tone.
      EXPECT_GT(loudest_image_db(steps, rate_hz, tone_hz), -30.0) << int(rate_code) << " " << tone_hz;
      EXPECT_LT(loudest_image_db(smooth, rate_hz, tone_hz), -60.0) << int(rate_code) << " " << tone_hz;
      EXPECT_NEAR(decibels(smooth.peak_near(tone_hz) / steps.peak_near(tone_hz)), 0.0, 0.5)
          << int(rate_code) << " " << tone_hz;
    }
  }
}

TEST(OutputFilter, AtRatesBeyondWhatTheOutputHoldsTheFramesPassUnchanged) {
  std::vector<double> steps = played_tone(250, 1000.0, false), smooth = played_tone(250, 1000.0, true);
  EXPECT_EQ(smooth, steps);
}

}  // namespace
