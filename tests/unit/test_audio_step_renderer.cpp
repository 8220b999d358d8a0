#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "audio_spectrum.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/host/audio/step_table.h"
#include "platform/pc/machine.h"

namespace {

struct Write {
  uint64_t at_ticks;
  uint8_t value;
};

constexpr double pi = 3.14159265358979323846;
constexpr double output_per_step = 128.0;  // one converter step in 16-bit output units
constexpr uint64_t rate_132_period_ticks = 125 * ticks_per_timer_clock;
constexpr double rate_132_hz = double(oscillator_hz) / rate_132_period_ticks;

// Renders the writes as the desktop host does: once per 1 ms slice, each write on its own time.
std::vector<int16_t> render(const std::vector<Write>& writes, uint64_t start_ticks, uint64_t end_ticks) {
  StepRenderer renderer;
  step_renderer_reset(renderer, start_ticks, 0x80);
  std::vector<int16_t> out;
  size_t next = 0;
  for (uint64_t now = start_ticks;;) {
    now = std::min(now + ticks_per_ms, end_ticks);
    for (; next < writes.size() && writes[next].at_ticks <= now; ++next) {
      step_renderer_write(renderer, writes[next].at_ticks, writes[next].value, out);
    }
    step_renderer_render(renderer, now, out);
    if (now == end_ticks) return out;
  }
}

// A sine of `hz` and `amplitude` converter steps, one write per rate code 132 sample period.
std::vector<Write> dac_sine(double hz, double amplitude, uint64_t end_ticks) {
  std::vector<Write> writes;
  for (uint64_t n = 0; n * rate_132_period_ticks < end_ticks; ++n) {
    double t = double(n * rate_132_period_ticks) / oscillator_hz;
    writes.push_back({n * rate_132_period_ticks, uint8_t(std::lround(128.0 + amplitude * std::sin(2 * pi * hz * t)))});
  }
  return writes;
}

// A square wave of `hz` between 0x40 and 0xC0: one write per edge, at the tick nearest to it.
std::vector<Write> dac_square(double hz, uint64_t end_ticks) {
  std::vector<Write> writes;
  double half_period_ticks = oscillator_hz / hz / 2.0;
  for (uint64_t n = 0; std::llround(double(n) * half_period_ticks) < int64_t(end_ticks); ++n) {
    writes.push_back({uint64_t(std::llround(double(n) * half_period_ticks)), uint8_t(n % 2 == 0 ? 0xC0 : 0x40)});
  }
  return writes;
}

std::vector<double> as_doubles(const std::vector<int16_t>& frames, size_t from) {
  return std::vector<double>(frames.begin() + long(from), frames.end());
}

struct SpectrumCase {
  const char* name;
  std::function<std::vector<Write>(uint64_t)> writes;
  double fundamental_hz;
  std::vector<double> expected_hz;  // what the converter's steps really hold below 24 kHz
};

// Harmonics of `hz` below 24 kHz, every `step`-th one: a sine of exactly 10 samples a period
// repeats every 10 samples, so its quantization to 8 bits and its images around the update rate
// all fall on harmonics; a square wave has the odd ones.
std::vector<double> harmonics(double hz, int step) {
  std::vector<double> expected;
  for (int k = 1; k * hz < sound_rate_hz / 2; k += step) expected.push_back(k * hz);
  return expected;
}

class StepSpectrum : public ::testing::TestWithParam<SpectrumCase> {};

// The steps' own content is kept (a sine updated at 9,545 Hz has its images around multiples of
// that rate; a square has its odd harmonics), and what lies above 24 kHz does not fold back:
// every other frequency is at least 60 dB below the fundamental. Sampling the step signal at the
// frame times instead would fold the 25th harmonic of the square back at about -28 dB.
TEST_P(StepSpectrum, KeepsTheStepsAndFoldsNothingBack) {
  const SpectrumCase& c = GetParam();
  constexpr uint64_t settle_frames = 9600;  // 0.2 s for the coupling to settle
  std::vector<int16_t> frames = render(c.writes(oscillator_hz * 8 / 5), 0, oscillator_hz * 8 / 5);
  Spectrum spectrum(as_doubles(frames, settle_frames), sound_rate_hz);

  EXPECT_NEAR(spectrum.strongest_hz(40.0), c.fundamental_hz, spectrum.bin_hz);
  double fundamental = spectrum.peak_near(c.fundamental_hz);
  double worst_other = 0.0, worst_other_hz = 0.0;
  for (size_t k = spectrum.bin_of(40.0); k < spectrum.magnitudes.size(); ++k) {
    double hz = double(k) * spectrum.bin_hz;
    bool expected = std::any_of(c.expected_hz.begin(), c.expected_hz.end(),
                                [&](double e) { return std::fabs(hz - e) < 10 * spectrum.bin_hz; });
    if (!expected && spectrum.magnitudes[k] > worst_other) {
      worst_other = spectrum.magnitudes[k];
      worst_other_hz = hz;
    }
  }
  EXPECT_LT(decibels(worst_other / fundamental), -60.0) << "at " << worst_other_hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Converter, StepSpectrum,
    ::testing::Values(SpectrumCase{"sine_of_10_samples_at_rate_132",
                                   [](uint64_t end) { return dac_sine(rate_132_hz / 10, 100.0, end); },
                                   rate_132_hz / 10, harmonics(rate_132_hz / 10, 1)},
                      SpectrumCase{"square_1100_hz", [](uint64_t end) { return dac_square(1100.0, end); }, 1100.0,
                                   harmonics(1100.0, 2)}),
    [](const ::testing::TestParamInfo<SpectrumCase>& info) { return std::string(info.param.name); });

// A held level is a step into DC: heard as a step, then drawn back to 0 by the coupling.
TEST(StepRenderer, DrawsAHeldLevelBackToSilence) {
  std::vector<int16_t> frames = render({{ticks_per_ms * 10, 0xFF}}, 0, oscillator_hz);
  int16_t peak = *std::max_element(frames.begin(), frames.end());
  EXPECT_GT(peak, 0.95 * 127 * output_per_step);
  EXPECT_LT(std::abs(frames[sound_rate_hz / 10]), 0.05 * peak);  // at 100 ms
  EXPECT_LE(std::abs(frames.back()), 1);
}

// Playback that starts from the resting level and stops on a loud sample starts and ends in
// silence, and neither its start nor its stop jumps further between two frames than the
// converter's own steps do while it plays.
TEST(StepRenderer, StartsAndStopsWithoutAClick) {
  constexpr uint64_t stop_ticks = oscillator_hz * 3 / 10 + oscillator_hz / 4000;  // at a crest
  std::vector<Write> burst = dac_sine(1000.0, 100.0, stop_ticks);
  std::vector<int16_t> frames = render(burst, 0, oscillator_hz);
  ASSERT_GT(burst.back().value, 0x80 + 90);  // the port keeps the last sample, as the player leaves it

  EXPECT_EQ(frames.front(), 0);
  EXPECT_LE(std::abs(frames.back()), 1);
  auto largest_jump = [&](size_t from, size_t to) {
    int jump = 0;
    for (size_t i = from + 1; i < to; ++i) jump = std::max(jump, std::abs(frames[i] - frames[i - 1]));
    return jump;
  };
  size_t stop_frame = frame_at_ticks(stop_ticks);
  int playing = largest_jump(sound_rate_hz / 10, sound_rate_hz / 5);
  EXPECT_LE(largest_jump(0, sound_rate_hz / 200), playing);
  EXPECT_LE(largest_jump(stop_frame, frames.size()), playing);
}

struct SpanCase {
  uint64_t from_ticks, to_ticks, frames;
};

class FrameCount : public ::testing::TestWithParam<SpanCase> {};

// Rendered in 1 ms slices (14,318 ticks, 47.9994 frames each), a span holds exactly the frames
// that fall in it, however long it is and however late it starts.
TEST_P(FrameCount, IsExactForASpanOfVirtualTime) {
  const SpanCase& c = GetParam();
  std::vector<Write> writes{{c.from_ticks + (c.to_ticks - c.from_ticks) / 2, 0xA0}};
  EXPECT_EQ(render(writes, c.from_ticks, c.to_ticks).size(), c.frames);
}

constexpr uint64_t ten_days_ticks = 10ull * 86'400 * oscillator_hz;
INSTANTIATE_TEST_SUITE_P(Spans, FrameCount,
                         ::testing::Values(SpanCase{0, oscillator_hz, 48'000},
                                           SpanCase{12'345, 12'345 + 60 * oscillator_hz, 2'880'000},
                                           SpanCase{ten_days_ticks, ten_days_ticks + 3 * oscillator_hz, 144'000},
                                           SpanCase{298, 299, 1},  // frame 1 falls at tick 298.295
                                           SpanCase{0, 298, 0}));

// The table built into the program is the step integrated here, to the bit: printed at build time,
// every value must come back exactly, or the sound would differ from the step's own.
TEST(StepRenderer, BuildsInTheStepAsIntegrated) {
  static StepTable integrated;
  integrate_step_table(integrated);
  for (int r = 0; r <= step_phases; ++r) {
    for (int i = 0; i < step_frames; ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(step_table.slope[r][i]), std::bit_cast<uint32_t>(integrated.slope[r][i]))
          << "phase " << r << ", frame " << i << ": " << step_table.slope[r][i] << " against "
          << integrated.slope[r][i];
    }
  }
}

}  // namespace
