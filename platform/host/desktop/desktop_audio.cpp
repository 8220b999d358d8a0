#include "platform/host/desktop/desktop_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/output_filter.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/host/desktop/desktop_audio_in.h"
#include "platform/pc/printer_dac.h"

namespace {

// The device takes 10 ms at a time: a whole number of milliseconds, which SDL's file driver needs
// to keep to its pace (it sleeps whole milliseconds per period, and then runs 2% slow, never
// fast), and 100 wake-ups of its thread a second rather than 200; a sound then starts within
// 10 ms of its first write. While the sound driver runs the host keeps virtual time 12 to 44 ms
// ahead of the wall, so the queue holds that much sound beyond what the device has taken: a stall
// of the host that long leaves no gap, and a sound still starts at the first period the device
// takes after its first write.
constexpr uint16_t device_period_frames = 480;
// Every 32 slices the queue's lowest level beyond the host's lead is compared with the floor: the
// device takes a period at once, so the level dips to 0 just before a take. The difference is
// made good while the output is silent, where dropping or adding frames is not heard; while a
// sound plays only a drift of more than 5 ms is corrected, a frame per slice.
constexpr int32_t queue_floor_frames = 0;
constexpr int review_slices = 32;
constexpr int32_t smallest_correction_frames = 24;
constexpr int32_t audible_correction_frames = 240;
// After this much silence nothing more is queued, and once the queue has run out the device is
// held still (its thread waits on SDL's lock): no wake-ups while the program only waits. SDL's
// file driver is left to write its own silence instead, so that its file keeps the wall's time
// line. The next converter write starts the queue again once a period of it is rendered, which
// the host's lead makes a matter of microseconds.
constexpr uint32_t rest_after_silent_frames = sound_rate_hz / 5;

struct AudioOut {
  SDL_AudioDeviceID device;  // 0: no sound
  // SDL's file driver runs on its own sleeps, not on a sound card's clock: what it writes is
  // kept whole while a sound plays, however far the queue drifts.
  bool file_backed;
  bool resting;  // nothing queued until the converter is written; the device's lock is held
                 // unless the device is file-backed
  StepRenderer renderer;
  bool smooth;  // the listener asked for the steps to be smoothed
  OutputFilter filter;
  std::vector<DacWrite> writes;
  std::vector<int16_t> frames;
  uint32_t silent_frames;  // since the last sound
  int32_t lowest_latency_frames;
  int slices_reviewed;
  int32_t correction_frames;  // > 0: frames too many in the queue; < 0: too few
} out;

void restart_review() {
  out.lowest_latency_frames = INT32_MAX;
  out.slices_reviewed = 0;
}

void rest_output() {
  if (!out.file_backed) SDL_LockAudioDevice(out.device);
  out.resting = true;
  out.frames.clear();
}

void start_output() {
  SDL_AudioSpec wanted{}, got{};
  wanted.freq = sound_rate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  out.file_backed = std::strcmp(SDL_GetCurrentAudioDriver(), "disk") == 0;
  wanted.samples = device_period_frames;
  out.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (out.device == 0) {
    std::fprintf(stderr, "sampler8: no sound output: %s\n", SDL_GetError());
    return;
  }
  step_renderer_reset(out.renderer, 0, dac_level());
  SDL_PauseAudioDevice(out.device, 0);
  rest_output();
}

void review_queue(int32_t latency_frames) {
  out.lowest_latency_frames = std::min(out.lowest_latency_frames, latency_frames);
  if (++out.slices_reviewed < review_slices) return;
  int32_t off = out.lowest_latency_frames - queue_floor_frames;
  out.correction_frames = std::abs(off) < smallest_correction_frames ? 0 : off;
  restart_review();
}

// Drops frames from the end of this slice's, or repeats its last one. The next review looks at
// the queue as corrected, so that it does not make the same correction twice.
void correct_by(int32_t frames) {
  restart_review();
  if (frames > 0) {
    frames = std::min(frames, int32_t(out.frames.size()));
    out.frames.resize(out.frames.size() - size_t(frames));
  } else {
    out.frames.insert(out.frames.end(), size_t(-frames), out.frames.empty() ? int16_t(0) : out.frames.back());
  }
  out.correction_frames -= frames;
}

// `queued_frames` hold the host's lead of `ahead_frames`; the rest is latency of the device's own.
void keep_latency(uint32_t queued_frames, int32_t ahead_frames, bool silent) {
  if (queued_frames == 0) {  // ran dry: a period of silence, so the device takes no gap
    out.frames.insert(out.frames.begin(), device_period_frames, int16_t(0));
    out.correction_frames = 0;
    restart_review();
    return;
  }
  review_queue(int32_t(queued_frames) - ahead_frames);
  if (out.correction_frames == 0) return;
  if (silent) {
    correct_by(out.correction_frames);
  } else if (!out.file_backed && std::abs(out.correction_frames) > audible_correction_frames) {
    correct_by(out.correction_frames > 0 ? 1 : -1);
  }
}

void queue(std::vector<int16_t>& frames) {
  if (out.smooth) output_filter_run(out.filter, frames);
  if (!frames.empty()) SDL_QueueAudio(out.device, frames.data(), uint32_t(frames.size() * sizeof(int16_t)));
}

// Resting: the converter's first write starts the renderer at its time; once a period is rendered
// it goes to the device, which takes it at once when woken from its lock.
void restart_slice(uint64_t now_ticks) {
  if (out.frames.empty()) {
    if (out.writes.empty()) return;
    step_renderer_reset(out.renderer, out.writes.front().at_ticks, out.renderer.level);
  }
  for (const DacWrite& write : out.writes) step_renderer_write(out.renderer, write.at_ticks, write.value, out.frames);
  step_renderer_render(out.renderer, now_ticks, out.frames);
  if (out.frames.size() < device_period_frames) return;
  queue(out.frames);
  out.frames.clear();
  out.silent_frames = 0;
  out.correction_frames = 0;
  restart_review();
  out.resting = false;
  if (!out.file_backed) SDL_UnlockAudioDevice(out.device);
}

void output_slice(uint64_t now_ticks, int32_t ahead_frames) {
  dac_take_writes(out.writes);
  if (out.device == 0) return;
  if (out.smooth) output_filter_follow(out.filter, out.writes);
  if (out.resting) {
    restart_slice(now_ticks);
    return;
  }
  out.frames.clear();
  for (const DacWrite& write : out.writes) step_renderer_write(out.renderer, write.at_ticks, write.value, out.frames);
  step_renderer_render(out.renderer, now_ticks, out.frames);
  bool silent =
      out.writes.empty() && std::all_of(out.frames.begin(), out.frames.end(), [](int16_t f) { return f == 0; });
  out.silent_frames = silent ? out.silent_frames + uint32_t(out.frames.size()) : 0;
  uint32_t queued_frames = SDL_GetQueuedAudioSize(out.device) / sizeof(int16_t);
  if (out.silent_frames >= rest_after_silent_frames) {
    if (queued_frames == 0) rest_output();
    return;
  }
  keep_latency(queued_frames, ahead_frames, silent);
  queue(out.frames);
}

}  // namespace

void desktop_audio_open(bool smooth) {
  out.device = 0;
  out.smooth = smooth;
  output_filter_reset(out.filter);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sampler8: no sound output: %s\n", SDL_GetError());
    return;
  }
  start_output();
}

void desktop_audio_slice(uint64_t now_ticks, int64_t ahead_ns) {
  output_slice(now_ticks, int32_t(ahead_ns * int64_t(sound_rate_hz) / 1'000'000'000));
  desktop_audio_in_slice(now_ticks);
}

bool desktop_audio_at_rest() { return (out.device == 0 || out.resting) && desktop_audio_in_at_rest(); }

void desktop_audio_close() {
  desktop_audio_in_close();
  if (out.device != 0 && out.resting && !out.file_backed) SDL_UnlockAudioDevice(out.device);
  if (out.device != 0) SDL_CloseAudioDevice(out.device);
  out.device = 0;
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
