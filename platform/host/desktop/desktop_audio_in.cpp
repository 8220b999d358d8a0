#include "platform/host/desktop/desktop_audio_in.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "platform/host/audio/capture_sampler.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/desktop/desktop_audio.h"
#include "platform/host/desktop/desktop_pulse_in.h"
#include "platform/host/host.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint16_t capture_period_frames = 480;
// A recording reads the input thousands of times a second; this long without a read, the
// capture device is closed (its thread and descriptor with it, and the desktop's "microphone in
// use" off) until the next read opens it again.
constexpr uint64_t idle_reads_ticks = 250 * ticks_per_ms;
// While a recording runs the host sleeps up to 32 ms between slices: it runs the reads that far
// past the frames it took when it woke.
constexpr uint32_t host_sleep_frames = 1536;
constexpr CaptureDelivery capture_from_sdl{capture_period_frames, host_sleep_frames, 0};
// Through a sound server the capture is its own record stream, not SDL's: SDL's capture thread
// takes the server's frames 10 ms at a time and wakes several hundred times a second for them,
// which costs the program and the server more than all the rest of a recording. The stream's
// fragments are looked for every 8 ms of virtual time, so one that came while the host slept is
// taken up to 40 ms after it came.
constexpr uint64_t server_poll_ticks = 8 * ticks_per_ms;
constexpr uint32_t server_poll_frames = 384;
constexpr CaptureDelivery capture_from_server{pulse_in_fragment_frames, host_sleep_frames,
                                              host_sleep_frames + server_poll_frames};

// The first read holds the machine until the capture has taken in as much as the reads stay
// behind its newest frame (50 ms from SDL, 180 ms through a server): the take then starts with
// the capture's first frame instead of that much silence. A capture that gives nothing for this
// long is left to come when it comes.
constexpr uint64_t priming_limit_ms = 1000;

struct AudioIn {
  enum State { unopened, unavailable, running } state;
  bool from_server;
  bool held;  // the last start held the machine
  SDL_AudioDeviceID device;
  uint64_t last_read_ticks;
  uint64_t last_poll_ticks;
  CaptureSampler sampler;
  int16_t frames[4096];
} in;

bool open_capture() {
  in.from_server = desktop_audio_through_server();
  if (in.from_server) {
    if (desktop_pulse_in_open()) return true;
    std::fprintf(stderr, "sampler8: no sound input: the sound server gives no recording stream\n");
    return false;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    std::fprintf(stderr, "sampler8: no sound input: no sound driver started\n");
    return false;
  }
  SDL_AudioSpec wanted{}, got{};
  wanted.freq = sound_rate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = capture_period_frames;
  in.device = SDL_OpenAudioDevice(nullptr, 1, &wanted, &got, 0);
  if (in.device == 0) {
    std::fprintf(stderr, "sampler8: no sound input: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void start_reading(uint64_t at_ticks) {
  capture_sampler_reset(in.sampler, in.from_server ? capture_from_server : capture_from_sdl);
  if (!in.from_server) {
    SDL_ClearQueuedAudio(in.device);
    SDL_PauseAudioDevice(in.device, 0);
  }
  in.last_read_ticks = at_ticks;
  in.last_poll_ticks = at_ticks;
  in.state = AudioIn::running;
}

size_t take_frames() {
  if (in.from_server) return desktop_pulse_in_read(in.frames, sizeof in.frames / sizeof in.frames[0]);
  return SDL_DequeueAudio(in.device, in.frames, sizeof in.frames) / sizeof(int16_t);
}

void prime(uint64_t at_ticks) {
  uint64_t deadline = SDL_GetTicks64() + priming_limit_ms;
  while (in.sampler.frames_written < uint64_t(in.sampler.latency_frames)) {
    if (size_t count = take_frames()) {
      capture_sampler_push(in.sampler, in.frames, count, at_ticks);
      continue;
    }
    uint64_t now = SDL_GetTicks64();
    if (now >= deadline) break;
    if (in.from_server) {
      if (!desktop_pulse_in_wait((deadline - now) * 1000)) break;
    } else {
      SDL_Delay(1);
    }
  }
  if (in.sampler.frames_written != 0) capture_sampler_start_at_first_frame(in.sampler, at_ticks);
  in.held = true;
}

}  // namespace

int host_sampling_input(uint64_t at_ticks) {
  switch (in.state) {
    case AudioIn::unavailable:
      return -1;
    case AudioIn::unopened:
      if (!open_capture()) {
        in.state = AudioIn::unavailable;
        return -1;
      }
      start_reading(at_ticks);
      prime(at_ticks);
      break;
    case AudioIn::running:
      break;
  }
  in.last_read_ticks = at_ticks;
  return capture_sampler_level(in.sampler, at_ticks);
}

void desktop_audio_in_slice(uint64_t now_ticks) {
  if (in.state != AudioIn::running) return;
  if (now_ticks - in.last_read_ticks > idle_reads_ticks) {
    desktop_audio_in_close();
    return;
  }
  if (in.from_server) {
    if (now_ticks - in.last_poll_ticks < server_poll_ticks) return;
    in.last_poll_ticks = now_ticks;
  }
  for (size_t count; (count = take_frames()) != 0;) capture_sampler_push(in.sampler, in.frames, count, now_ticks);
}

bool desktop_audio_in_take_hold() { return std::exchange(in.held, false); }

// The reads lag the newest frame by at most this before they are put back: a bound, not the lag
// of the moment, which rises and falls as the frames come a fragment at a time.
uint32_t desktop_audio_in_behind_ms() {
  if (in.state != AudioIn::running) return 0;
  return uint32_t(in.sampler.longest_lag_frames * 1000 / int64_t(sound_rate_hz));
}

bool desktop_audio_in_at_rest() { return in.state != AudioIn::running; }

bool desktop_audio_in_missing() { return in.state == AudioIn::unavailable; }

void desktop_audio_in_close() {
  if (in.state == AudioIn::running) {
    if (in.from_server) {
      desktop_pulse_in_close();
    } else {
      SDL_CloseAudioDevice(in.device);
    }
  }
  in.state = AudioIn::unopened;
}
