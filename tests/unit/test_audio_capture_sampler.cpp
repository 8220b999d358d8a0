#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/host/audio/capture_sampler.h"
#include "platform/host/audio/output_clock.h"
#include "platform/pc/machine.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr uint64_t capture_period_frames = 480;  // the device hands over 10 ms at a time
constexpr uint64_t capture_period_ticks = 10 * ticks_per_ms;

// Feeds `signal` (16-bit value at a time in seconds) as the capture device would, 10 ms at a
// time, and reads the input every `read_period_ticks` for `seconds`, as the recorder would.
std::vector<uint8_t> read_input(const std::function<double(double)>& signal, uint64_t read_period_ticks,
                                double seconds) {
  static CaptureSampler sampler;
  capture_sampler_reset(sampler, capture_in_10_ms_periods);
  std::vector<uint8_t> levels;
  std::vector<int16_t> chunk(capture_period_frames);
  uint64_t end_ticks = uint64_t(seconds * oscillator_hz), next_read = read_period_ticks, frames_sent = 0;
  for (uint64_t now = 0; now < end_ticks; now += ticks_per_ms) {
    if (now >= (frames_sent / capture_period_frames + 1) * capture_period_ticks) {
      for (uint64_t i = 0; i < capture_period_frames; ++i) {
        chunk[i] = int16_t(std::lround(signal(double(frames_sent + i) / sound_rate_hz)));
      }
      capture_sampler_push(sampler, chunk.data(), chunk.size(), now);
      frames_sent += capture_period_frames;
    }
    for (; next_read < now + ticks_per_ms; next_read += read_period_ticks) {
      levels.push_back(capture_sampler_level(sampler, next_read));
    }
  }
  return levels;
}

double rms_about_centre(const std::vector<uint8_t>& levels, size_t from) {
  double sum = 0.0;
  for (size_t i = from; i < levels.size(); ++i) sum += (levels[i] - 128.0) * (levels[i] - 128.0);
  return std::sqrt(sum / double(levels.size() - from));
}

struct ToneCase {
  const char* name;
  uint64_t read_period_clocks;  // 257 - rate code
  double tone_hz;
  bool passes;
};

class CaptureTone : public ::testing::TestWithParam<ToneCase> {};

// A tone below half the reads' rate reaches the recording whole; one above would fold back as a
// false tone at full strength if the frames were simply picked, and is kept 40 dB down.
TEST_P(CaptureTone, PassesBelowHalfTheReadRateAndStopsAbove) {
  const ToneCase& c = GetParam();
  constexpr double amplitude = 24'000.0;  // 93.75 steps of the input byte
  std::vector<uint8_t> levels = read_input([&](double t) { return amplitude * std::sin(2 * pi * c.tone_hz * t); },
                                           c.read_period_clocks * ticks_per_timer_clock, 1.0);
  double whole_rms = amplitude / 256.0 / std::sqrt(2.0);
  double rms = rms_about_centre(levels, levels.size() / 5);
  if (c.passes) {
    EXPECT_NEAR(rms, whole_rms, 0.05 * whole_rms);
  } else {
    EXPECT_LT(rms, 0.01 * whole_rms);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, CaptureTone,
                         ::testing::Values(ToneCase{"rate_132_1000_hz", 125, 1000.0, true},
                                           ToneCase{"rate_132_7000_hz", 125, 7000.0, false},
                                           ToneCase{"rate_1_3000_hz", 256, 3000.0, false},
                                           ToneCase{"rate_200_8000_hz", 57, 8000.0, true},
                                           ToneCase{"rate_240_8000_hz", 17, 8000.0, true}),
                         [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

struct LevelCase {
  double input;
  uint8_t level;
};

class CaptureConstant : public ::testing::TestWithParam<LevelCase> {};

// A steady input reads as one steady byte, the 16-bit range mapped onto 0..255 about 0x80; the
// reads before the first frames have come are silence.
TEST_P(CaptureConstant, ReadsAsOneByte) {
  const LevelCase& c = GetParam();
  std::vector<uint8_t> levels = read_input([&](double) { return c.input; }, 125 * ticks_per_timer_clock, 0.2);
  EXPECT_EQ(levels.front(), 0x80);
  for (size_t i = levels.size() / 2; i < levels.size(); ++i) ASSERT_EQ(levels[i], c.level) << "read " << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, CaptureConstant,
                         ::testing::Values(LevelCase{0.0, 0x80}, LevelCase{5120.0, 148}, LevelCase{-32768.0, 0x00},
                                           LevelCase{32767.0, 0xFF}, LevelCase{-300.0, 127}));

// The bytes a recording gets stay the same read for read, whatever way the low-pass is worked
// out: a busy input over most of the range, read with jittered spacing at a rate below
// the cubic's, at one in it and at the slowest, over re-anchoring after a late period. The hash
// is of the bytes the sampler gave once its weights were kept in rows for each read spacing:
// within one step of those it gave working them out at every read, and equal for 94 % of them.
TEST(CaptureSampler, GivesTheSameBytesAsEver) {
  static CaptureSampler sampler;
  uint64_t hash = 1469598103934665603ull, random = 1, frame = 0;
  uint32_t noise = 1;
  int16_t chunk[capture_period_frames];
  for (uint64_t clocks : {125u, 256u, 57u, 26u}) {
    capture_sampler_reset(sampler, capture_in_10_ms_periods);
    uint64_t next_read = 1000;
    for (uint64_t now = capture_period_ticks; now <= oscillator_hz / 2; now += capture_period_ticks) {
      for (int16_t& value : chunk) {  // a fast sawtooth over a slow one and noise, in whole numbers
        noise = noise * 1103515245u + 12345u;
        value = int16_t(int(frame * 7 % 400) * 60 + int(frame % 9000) * 4 - 30000 + int(noise >> 22) - 512);
        ++frame;
      }
      uint64_t late = frame % 20'000 < capture_period_frames ? 3 * capture_period_ticks : 0;
      capture_sampler_push(sampler, chunk, capture_period_frames, now + late);
      for (; next_read < now; next_read += clocks * ticks_per_timer_clock + (random >> 61) * ticks_per_timer_clock) {
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        hash = (hash ^ capture_sampler_level(sampler, next_read)) * 1099511628211ull;
      }
    }
  }
  EXPECT_EQ(hash, 5318685537640744396ull);
}

// Fragments that come up to 5 ms after their last frame's time, looked for every 8 ms of virtual
// time by a host whose virtual time runs ahead of the wall, keep their times: a 700 Hz tone read
// at rate code 132 has one phase and one level in every tenth of a second of the take. The hosts:
// one that sleeps 32 ms, running virtual time 12 to 44 ms ahead of the wall, taking 100 ms
// fragments up to 40 ms after they came; and one that sleeps until each 200 ms fragment comes and
// then runs virtual time up to 232 ms ahead of the wall.
struct FragmentHost {
  const char* name;
  uint64_t fragment_frames;
  CaptureDelivery delivery;
  bool woken_by_fragment;
};

class CaptureFragments : public ::testing::TestWithParam<FragmentHost> {};

TEST_P(CaptureFragments, KeepTheirTimes) {
  const FragmentHost& host = GetParam();
  static CaptureSampler sampler;
  capture_sampler_reset(sampler, host.delivery);
  constexpr double tone_hz = 700.0, amplitude = 16'000.0;
  constexpr uint64_t read_period_ticks = 125 * ticks_per_timer_clock;
  uint64_t fragment_frames = host.fragment_frames;
  // When fragment n (from 0) comes, and the wall time at which the host runs virtual time `now`.
  auto arrival = [&](uint64_t n) {
    return (n + 1) * fragment_frames * oscillator_hz / sound_rate_hz + n * 7 % 6 * ticks_per_ms;
  };
  auto wall_at = [&](uint64_t now) {
    if (!host.woken_by_fragment) {
      uint64_t ahead = 12 * ticks_per_ms;
      return now < ahead ? 0 : now - ahead - (now - ahead) % (32 * ticks_per_ms);
    }
    uint64_t n = 0;
    while (arrival(n) + 232 * ticks_per_ms < now) ++n;
    return arrival(n);
  };
  std::vector<int16_t> fragment(fragment_frames);
  std::vector<double> read_s;
  std::vector<uint8_t> levels;
  uint64_t fragments_sent = 0, next_read = read_period_ticks, last_poll = 0;
  for (uint64_t now = ticks_per_ms; now < 3 * oscillator_hz; now += ticks_per_ms) {
    if (now - last_poll >= 8 * ticks_per_ms) {
      last_poll = now;
      for (; arrival(fragments_sent) <= wall_at(now); ++fragments_sent) {
        for (uint64_t i = 0; i < fragment_frames; ++i) {
          double t = double(fragments_sent * fragment_frames + i) / sound_rate_hz;
          fragment[i] = int16_t(std::lround(amplitude * std::sin(2 * pi * tone_hz * t)));
        }
        capture_sampler_push(sampler, fragment.data(), fragment_frames, now);
      }
    }
    for (; next_read < now + ticks_per_ms; next_read += read_period_ticks) {
      levels.push_back(capture_sampler_level(sampler, next_read));
      read_s.push_back(double(next_read) / oscillator_hz);
    }
  }
  // Each tenth of a second from 0.5 s on: the tone's phase against the read times, and its level.
  size_t window = levels.size() / 30;
  double first_phase = 0.0;
  for (size_t from = 5 * window; from + window <= levels.size(); from += window) {
    double re = 0.0, im = 0.0;
    for (size_t n = from; n < from + window; ++n) {
      re += (levels[n] - 128.0) * std::cos(2 * pi * tone_hz * read_s[n]);
      im += (levels[n] - 128.0) * std::sin(2 * pi * tone_hz * read_s[n]);
    }
    double phase = std::atan2(im, re), level = 2 * std::hypot(re, im) / double(window);
    if (from == 5 * window) first_phase = phase;
    double turned = std::remainder(phase - first_phase, 2 * pi);
    EXPECT_NEAR(turned, 0.0, 0.02) << "the tone's phase at " << read_s[from] << " s";
    EXPECT_NEAR(level, amplitude / 256.0, 0.5) << "the tone's level at " << read_s[from] << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CaptureFragments,
    ::testing::Values(FragmentHost{"sleeping_32_ms", 4800, CaptureDelivery{4800, 1536, 1920}, false},
                      FragmentHost{"woken_by_each_fragment", 9600, CaptureDelivery{9600, 0, 1344}, true}),
    [](const ::testing::TestParamInfo<FragmentHost>& info) { return std::string(info.param.name); });

// A host that held the machine until three fragments had come starts the reads at the first
// frame: the take begins with the first fragment's sound, and runs on into the next.
TEST(CaptureSampler, StartsAtTheFirstFrameAfterAHeldStart) {
  static CaptureSampler sampler;
  capture_sampler_reset(sampler, CaptureDelivery{4800, 1536, 1920});
  constexpr uint64_t fragment_frames = 4800, start_ticks = 5 * oscillator_hz;
  std::vector<int16_t> fragment(fragment_frames);
  for (int16_t level : {15'360, -15'360, -15'360}) {
    std::fill(fragment.begin(), fragment.end(), level);
    capture_sampler_push(sampler, fragment.data(), fragment_frames, start_ticks);
  }
  capture_sampler_start_at_first_frame(sampler, start_ticks);
  EXPECT_EQ(capture_sampler_level(sampler, start_ticks), 0x80 + 60);
  EXPECT_EQ(capture_sampler_level(sampler, start_ticks + 50 * ticks_per_ms), 0x80 + 60);
  EXPECT_EQ(capture_sampler_level(sampler, start_ticks + 150 * ticks_per_ms), 0x80 - 60);
}

}  // namespace
