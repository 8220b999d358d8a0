#include "platform/host/desktop/desktop_audio_in.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/host/audio/capture_sampler.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/desktop/desktop_audio.h"
#include "platform/host/desktop/desktop_host.h"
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
// which costs the program and the server more than all the rest of a recording. The host sleeps
// until the stream's next fragment comes and then runs the reads a fragment on, so the reads stay
// a fragment behind the frames taken, with room for a fragment up to 20 ms late and for the look
// for fragments every 8 ms of virtual time; they never run on past frames not yet come.
constexpr uint64_t server_poll_ticks = 8 * ticks_per_ms;
constexpr uint32_t server_late_frames = 1344;
constexpr CaptureDelivery capture_from_server{pulse_in_fragment_frames, 0, server_late_frames};

// The first read holds the machine until the capture has taken in as much as the reads stay
// behind its newest frame (50 ms from SDL, 236 ms through a server): the take then starts with
// the capture's first frame instead of that much silence. A capture that gives nothing for this
// long is left to come when it comes.
constexpr uint64_t priming_limit_ms = 1000;
// A server that has not answered the capture's start in this long is taken for none: the take is
// silent, and the next one tries again. One lost during a take is looked for again this often,
// each time given this long to answer, so that a stopped one holds the take up that little.
constexpr uint64_t server_answer_limit_us = 1'000'000;
constexpr uint64_t server_retry_ticks = 500 * ticks_per_ms;
constexpr uint64_t server_retry_answer_limit_us = 20'000;

struct AudioIn {
  enum State { unopened, unavailable, running } state;
  bool from_server;
  bool held;          // the last start held the machine
  bool told_missing;  // "no sound input" said since the last capture that opened
  bool lost;          // the server went away during the take: silence goes in for it
  SDL_AudioDeviceID device;
  uint64_t last_read_ticks;
  uint64_t last_poll_ticks;
  uint64_t silent_to_ticks;  // while lost, the time up to which silence has gone in
  uint64_t retry_ticks;      // while lost, when the server is next looked for
  CaptureSampler sampler;
  int16_t frames[4096];
} in;

void tell_missing(const char* why) {
  if (!std::exchange(in.told_missing, true)) std::fprintf(stderr, "sampler8: no sound input: %s\n", why);
}

bool open_capture() {
  in.from_server = desktop_audio_through_server();
  if (in.from_server) {
    if (desktop_pulse_in_open(server_answer_limit_us)) return true;
    tell_missing("the sound server gives no recording stream");
    return false;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    tell_missing("no sound driver started");
    return false;
  }
  SDL_AudioSpec wanted{}, got{};
  wanted.freq = sound_rate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = capture_period_frames;
  in.device = SDL_OpenAudioDevice(nullptr, 1, &wanted, &got, 0);
  if (in.device == 0) {
    tell_missing(SDL_GetError());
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
  in.told_missing = false;
  in.lost = false;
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
  // The reads start at the sound of the capture's opening: input that came before it or while the
  // start held the machine (a key typed with the Enter) came with that sound, and goes to the
  // program now, before its first sample; only what comes later waits for its sound.
  desktop_host_take_input_now();
}

// While the server is gone the capture is silence from the moment it went, one frame for each
// frame of virtual time, so that the reads neither hold its last level nor lose their place; every
// so often the server is looked for again, and once it answers its frames follow the silence.
void stand_in_for_lost_server(uint64_t now_ticks) {
  if (!in.lost) {
    in.lost = true;
    in.silent_to_ticks = now_ticks;
    in.retry_ticks = now_ticks + server_retry_ticks;
  }
  std::fill(std::begin(in.frames), std::end(in.frames), int16_t(0));
  for (uint64_t due = frame_at_ticks(now_ticks) - frame_at_ticks(in.silent_to_ticks); due != 0;) {
    size_t count = std::min<uint64_t>(due, sizeof in.frames / sizeof in.frames[0]);
    capture_sampler_push(in.sampler, in.frames, count, now_ticks);
    due -= count;
  }
  in.silent_to_ticks = now_ticks;
  if (now_ticks < in.retry_ticks) return;
  in.retry_ticks = now_ticks + server_retry_ticks;
  if (!desktop_pulse_in_open(server_retry_answer_limit_us)) return;
  in.lost = false;
  std::fprintf(stderr, "sampler8: sound input back\n");
}

}  // namespace

int host_sampling_input(uint64_t at_ticks) {
  switch (in.state) {
    case AudioIn::unavailable:
      in.last_read_ticks = at_ticks;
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
  if (in.state == AudioIn::unopened) return;
  // A capture that could not open is tried again at the next take: a server stalled at this one's
  // start may answer by then.
  if (now_ticks - in.last_read_ticks > idle_reads_ticks) {
    desktop_audio_in_close();
    return;
  }
  if (in.state != AudioIn::running) return;
  if (in.from_server) {
    if (now_ticks - in.last_poll_ticks < server_poll_ticks) return;
    in.last_poll_ticks = now_ticks;
  }
  for (size_t count; (count = take_frames()) != 0;) capture_sampler_push(in.sampler, in.frames, count, now_ticks);
  if (in.from_server && !desktop_pulse_in_connected()) stand_in_for_lost_server(now_ticks);
}

bool desktop_audio_in_from_server() { return in.state == AudioIn::running && in.from_server; }

bool desktop_audio_in_wait(uint64_t limit_us) {
  return desktop_audio_in_from_server() && desktop_pulse_in_connected() && desktop_pulse_in_wait(limit_us);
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

bool desktop_audio_in_lost() { return in.state == AudioIn::running && in.lost; }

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
