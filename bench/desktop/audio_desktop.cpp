// The desktop host's sound on SDL's file driver, paced to wall time as the desktop host paces
// it: CPU time per second of audio, idle and while a 500 Hz tone plays at rate codes 132, 200 and 255,
// and the time from the first converter write to the device taking the frame where its step is
// heard.
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/dos/platform_reset.h"
#include "platform/host/audio/capture_sampler.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/host/desktop/desktop_audio.h"
#include "platform/host/desktop/desktop_host.h"
#include "platform/host/host.h"
#include "platform/pc/machine.h"
#include "platform/pc/printer_dac.h"

namespace {

// SDL numbers the devices that SDL_OpenAudioDevice opens from 2; the output is opened first.
constexpr SDL_AudioDeviceID output_device = 2;

struct Bench {
  uint64_t start_wall_ns;
  // The frame where the first write's step is heard, and how many frames were still ahead of it
  // in the queue when last looked at; 0 until the write.
  uint64_t onset_frame;
  int64_t frames_ahead;
  uint64_t last_frame;
  uint32_t last_queued;
  uint64_t write_wall_ns, taken_wall_ns;
} bench;

uint64_t wall_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1'000'000'000 + uint64_t(now.tv_nsec);
}

double cpu_seconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void follow_onset(uint64_t now_ticks) {
  uint32_t queued = SDL_GetQueuedAudioSize(output_device) / sizeof(int16_t);
  uint64_t frame = frame_at_ticks(now_ticks);
  if (bench.onset_frame != 0 && bench.taken_wall_ns == 0) {
    if (bench.frames_ahead == INT64_MIN) {
      if (frame >= bench.onset_frame) bench.frames_ahead = int64_t(queued) - int64_t(frame - bench.onset_frame);
    } else {
      int64_t taken = int64_t(bench.last_queued) + int64_t(frame - bench.last_frame) - int64_t(queued);
      bench.frames_ahead -= taken;
    }
    if (bench.frames_ahead != INT64_MIN && bench.frames_ahead <= 0) bench.taken_wall_ns = wall_ns();
  }
  bench.last_queued = queued;
  bench.last_frame = frame;
}

// The 500 Hz tone at a tick, from a table as the player takes samples from memory.
uint8_t tone_at(uint64_t ticks) {
  constexpr uint64_t period_ticks = oscillator_hz / 500;  // 28,636: 500 Hz to 0.001%
  static uint8_t period[period_ticks];
  if (period[0] == 0) {
    for (uint64_t t = 0; t < period_ticks; ++t) {
      period[t] = uint8_t(std::lround(128.0 + 100.0 * std::sin(2 * 3.14159265358979 * double(t) / period_ticks)));
    }
  }
  return period[ticks % period_ticks];
}

// Virtual time up to `end_ticks`, one write per sample period of `rate_code` (none for 0).
void run_until(uint64_t end_ticks, int rate_code) {
  uint64_t period_ticks = uint64_t(257 - rate_code) * ticks_per_timer_clock;
  while (machine.now_ticks < end_ticks) {
    if (rate_code != 0) {
      uint64_t n = machine.now_ticks / period_ticks + 1;
      machine.now_ticks = n * period_ticks - 1;
      if (bench.onset_frame == 0) {
        bench.onset_frame = frame_at_ticks(machine.now_ticks + 1) + step_half_frames;
        bench.frames_ahead = INT64_MIN;
        bench.write_wall_ns = wall_ns();
      }
      machine_spend(1);
      dac_write(tone_at(n * period_ticks));
    } else {
      machine_spend(uint32_t(ticks_per_ms));
    }
  }
}

}  // namespace

bool host_open_screen() { return false; }
uint16_t host_close_screen() { return 25; }
void host_shutdown() {}
void desktop_host_take_input_now() {}

void host_slice(uint64_t now_ticks) {
  uint64_t due = bench.start_wall_ns + now_ticks / oscillator_hz * 1'000'000'000 +
                 now_ticks % oscillator_hz * 1'000'000'000 / oscillator_hz;
  timespec until{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
  uint64_t wall = wall_ns();
  if (wall < due) clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  desktop_audio_slice(now_ticks, wall < due ? 0 : -int64_t(wall - due));
  follow_onset(now_ticks);
}

// CPU time for `seconds` more of virtual time at `rate_code`, as a share of one core.
double cpu_share(uint64_t seconds, int rate_code) {
  double before = cpu_seconds();
  run_until(machine.now_ticks + seconds * oscillator_hz, rate_code);
  return (cpu_seconds() - before) / double(seconds);
}

// CPU seconds that the sound processing alone takes for one second: the converter written at
// `rate_code` into the step renderer, and the sampling input read at `rate_code` from the
// capture sampler, both without SDL and without pacing.
double renderer_cpu(int rate_code) {
  static StepRenderer renderer;
  std::vector<int16_t> frames;
  uint64_t period_ticks = uint64_t(257 - rate_code) * ticks_per_timer_clock;
  step_renderer_reset(renderer, 0, 0x80);
  double before = cpu_seconds();
  for (uint64_t t = period_ticks; t < oscillator_hz; t += period_ticks) {
    step_renderer_write(renderer, t, tone_at(t), frames);
  }
  return cpu_seconds() - before;
}

double sampler_cpu(int rate_code) {
  static CaptureSampler sampler;
  static int16_t frames[480];
  uint64_t period_ticks = uint64_t(257 - rate_code) * ticks_per_timer_clock, next_read = 0;
  capture_sampler_reset(sampler, capture_in_10_ms_periods);
  double before = cpu_seconds();
  for (uint64_t now = 10 * ticks_per_ms; now <= oscillator_hz; now += 10 * ticks_per_ms) {
    capture_sampler_push(sampler, frames, 480, now);
    for (; next_read < now; next_read += period_ticks) capture_sampler_level(sampler, next_read);
  }
  return cpu_seconds() - before;
}

int main() {
  platform_reset(machine_default_config());
  desktop_audio_open(false);
  if (SDL_GetAudioDeviceStatus(output_device) != SDL_AUDIO_PLAYING) {
    std::printf("no sound output: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("driver %s\n", SDL_GetCurrentAudioDriver());
  bench.start_wall_ns = wall_ns();
  run_until(oscillator_hz, 0);  // settling in
  double idle = cpu_share(3, 0);
  double rate_132 = cpu_share(10, 132);
  double rate_200 = cpu_share(5, 200);
  double rate_255 = cpu_share(5, 255);
  desktop_audio_close();
  std::printf("step renderer alone, per second: rate code 132 %.2f ms, rate code 255 %.2f ms\n",
              1e3 * renderer_cpu(132), 1e3 * renderer_cpu(255));
  std::printf("capture sampler alone, per second: rate code 1 %.2f ms, 132 %.2f ms, 255 %.2f ms\n",
              1e3 * sampler_cpu(1), 1e3 * sampler_cpu(132), 1e3 * sampler_cpu(255));
  std::printf("cpu idle: %.2f%% of a core\n", 100.0 * idle);
  std::printf("cpu playing at rate code 132 (9,545 writes a second): %.2f%% of a core\n", 100.0 * rate_132);
  std::printf("cpu playing at rate code 200 (20,933 writes a second): %.2f%% of a core\n", 100.0 * rate_200);
  std::printf("cpu playing at rate code 255 (596,591 writes a second): %.2f%% of a core\n", 100.0 * rate_255);
  if (bench.taken_wall_ns != 0) {
    std::printf("first write to device: %.1f ms (the step's centre %d frames after the write, then the queue)\n",
                double(bench.taken_wall_ns - bench.write_wall_ns) / 1e6, step_half_frames);
  }
  return 0;
}
