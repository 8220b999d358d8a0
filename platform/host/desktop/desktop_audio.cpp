#include "platform/host/desktop/desktop_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/host/desktop/desktop_audio_in.h"
#include "platform/pc/printer_dac.h"

namespace {

// The device takes 5 ms at a time: a whole number of milliseconds, which SDL's file driver needs
// to keep to its pace (it sleeps whole milliseconds per period, and then runs 2% slow, never
// fast). The queue is kept so that 12 ms are left when the device takes a period, room for the
// host to be late by that much: a write reaches the device 13 to 19 ms later.
constexpr uint16_t device_period_frames = 240;
constexpr uint32_t queue_floor_frames = 576;
// Every 32 slices the queue's lowest level is compared with the floor. The difference is made
// good while the output is silent, where dropping or adding frames is not heard; while a sound
// plays only a drift of more than 5 ms is corrected, a frame per slice.
constexpr int review_slices = 32;
constexpr int32_t smallest_correction_frames = 24;
constexpr int32_t audible_correction_frames = 240;

struct AudioOut {
  SDL_AudioDeviceID device;  // 0: no sound
  // SDL's file driver runs on its own sleeps, not on a sound card's clock: what it writes is
  // kept whole while a sound plays, however far the queue drifts.
  bool file_backed;
  bool started;
  StepRenderer renderer;
  std::vector<DacWrite> writes;
  std::vector<int16_t> frames;
  uint32_t lowest_queued_frames;
  int slices_reviewed;
  int32_t correction_frames;  // > 0: frames too many in the queue; < 0: too few
} out;

void restart_review() {
  out.lowest_queued_frames = UINT32_MAX;
  out.slices_reviewed = 0;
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
  out.started = false;
  restart_review();
  out.correction_frames = 0;
  SDL_PauseAudioDevice(out.device, 0);
}

void review_queue(uint32_t queued_frames) {
  out.lowest_queued_frames = std::min(out.lowest_queued_frames, queued_frames);
  if (++out.slices_reviewed < review_slices) return;
  int32_t off = int32_t(out.lowest_queued_frames) - int32_t(queue_floor_frames);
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

void keep_latency(uint32_t queued_frames, bool silent) {
  if (queued_frames == 0) {  // ran dry (or just started): fill up to the floor at once
    out.frames.insert(out.frames.begin(), queue_floor_frames, int16_t(0));
    out.correction_frames = 0;
    restart_review();
    return;
  }
  review_queue(queued_frames);
  if (out.correction_frames == 0) return;
  if (silent) {
    correct_by(out.correction_frames);
  } else if (!out.file_backed && std::abs(out.correction_frames) > audible_correction_frames) {
    correct_by(out.correction_frames > 0 ? 1 : -1);
  }
}

void output_slice(uint64_t now_ticks) {
  dac_take_writes(out.writes);
  if (out.device == 0) return;
  if (!out.started) {  // the converter's earlier writes are history: start from where it stands
    step_renderer_reset(out.renderer, now_ticks, dac_level());
    out.started = true;
    out.writes.clear();
  }
  out.frames.clear();
  for (const DacWrite& write : out.writes) step_renderer_write(out.renderer, write.at_ticks, write.value, out.frames);
  step_renderer_render(out.renderer, now_ticks, out.frames);
  bool silent =
      out.writes.empty() && std::all_of(out.frames.begin(), out.frames.end(), [](int16_t f) { return f == 0; });
  keep_latency(SDL_GetQueuedAudioSize(out.device) / sizeof(int16_t), silent);
  if (!out.frames.empty()) {
    SDL_QueueAudio(out.device, out.frames.data(), uint32_t(out.frames.size() * sizeof(int16_t)));
  }
}

}  // namespace

void desktop_audio_open() {
  out.device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sampler8: no sound output: %s\n", SDL_GetError());
    return;
  }
  start_output();
}

void desktop_audio_slice(uint64_t now_ticks) {
  output_slice(now_ticks);
  desktop_audio_in_slice(now_ticks);
}

void desktop_audio_close() {
  desktop_audio_in_close();
  if (out.device != 0) SDL_CloseAudioDevice(out.device);
  out.device = 0;
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
