#include "platform/host/desktop/desktop_audio_in.h"

#include <SDL.h>

#include <cstdio>

#include "platform/host/audio/capture_sampler.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/host.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint16_t capture_period_frames = 480;
// A recording reads the input thousands of times a second; this long without a read, the
// capture device is closed (its thread and descriptor with it, and the desktop's "microphone in
// use" off) until the next read opens it again.
constexpr uint64_t idle_reads_ticks = 250 * ticks_per_ms;

struct AudioIn {
  enum State { unopened, unavailable, running } state;
  SDL_AudioDeviceID device;
  uint64_t last_read_ticks;
  CaptureSampler sampler;
  int16_t frames[4096];
} in;

bool open_capture() {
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
  capture_sampler_reset(in.sampler);
  SDL_ClearQueuedAudio(in.device);
  SDL_PauseAudioDevice(in.device, 0);
  in.last_read_ticks = at_ticks;
  in.state = AudioIn::running;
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
  for (;;) {
    uint32_t bytes = SDL_DequeueAudio(in.device, in.frames, sizeof in.frames);
    if (bytes == 0) break;
    capture_sampler_push(in.sampler, in.frames, bytes / sizeof(int16_t), now_ticks);
  }
}

bool desktop_audio_in_at_rest() { return in.state != AudioIn::running; }

bool desktop_audio_in_missing() { return in.state == AudioIn::unavailable; }

void desktop_audio_in_close() {
  if (in.state == AudioIn::running) SDL_CloseAudioDevice(in.device);
  in.state = AudioIn::unopened;
}
