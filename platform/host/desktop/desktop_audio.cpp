#include "platform/host/desktop/desktop_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/output_filter.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/host/desktop/desktop_audio_in.h"
#include "platform/host/desktop/desktop_pulse_out.h"
#include "platform/pc/interrupt_mask.h"
#include "platform/pc/machine.h"
#include "platform/pc/printer_dac.h"

namespace {

// The device takes 10 ms at a time: a whole number of milliseconds, which SDL's file driver needs
// to keep to its pace (it sleeps whole milliseconds per period, and then runs 2% slow, never
// fast), and 100 wake-ups of its thread a second rather than 200.
constexpr uint16_t device_period_frames = 480;
// Each frame goes to the device three periods and 4 ms after its time on the wall, and after any
// take the queue keeps a period and 4 ms beyond the host's lead: SDL's PulseAudio stream takes two
// periods at once when it starts again, and now and then a second period right after one, its
// file driver one at a time; the frames of the slice under way (1 ms) are queued only at its end,
// and 3 ms more cover the host waking late. So the frames are ready when the device takes them
// however little the host runs ahead, and a stall of the host as long as its lead and 4 ms leaves
// no gap.
constexpr int32_t device_take_frames = 2 * device_period_frames;
constexpr int32_t queue_floor_frames = device_period_frames + 192;
// Every 32 slices the queue's lowest level beyond the host's lead is compared with the floor, and
// the difference is made good while the output is silent, where dropping or adding frames is not
// heard. Never while a sound plays: the level is seen only when the host wakes (every 32 ms then),
// too seldom to tell a drift from where the device is in its period, and a sound card's drift
// against the wall over the longest play (55 s) is a few milliseconds, which the lead covers.
constexpr int review_slices = 32;
constexpr int32_t smallest_correction_frames = 24;
// After this much silence nothing more is queued, and once the queue has run out the device is
// held still (its thread waits on SDL's lock): no wake-ups while the program only waits. SDL's
// file driver is left to write its own silence instead, so that its file keeps the wall's time
// line. The next converter write starts the queue again at once, its frames behind silence that
// sets them their place, as after any stall.
constexpr uint32_t rest_after_silent_frames = sound_rate_hz / 5;
// Through a sound server the frames go out 10 ms at a time, a message to the server each: the
// host renders a stretch in a moment, and the server's queue holds many of them.
constexpr size_t server_write_frames = sound_rate_hz / 100;
// While a sound plays through the server, the host renders it 150 to 300 ms ahead: a sink asked to
// hold 10 ms may still render 260 ms ahead (a null sink does, beside a monitor that asks nothing),
// and the queue must never run dry; the host wakes 7 times a second. Through
// SDL, 12 to 44 ms: every frame has its place 34 ms behind the wall, so a stall as long as the lead
// leaves no gap, and the host wakes every 32 ms instead of every slice.
constexpr AudioLead server_lead{150'000'000, 300'000'000};
constexpr AudioLead device_lead{12'000'000, 44'000'000};
// Once the player stops, the converter holds its level until the next play: what is left to hear,
// the coupling's decay of that level, is rendered and queued at once, 10 ms at a time until it is
// silent (165 ms from full scale), so that the server never runs dry while the host keeps no lead,
// and the output rests. A key cuts the stream, dropping only what the stopped player would not
// have played, and the tail its stop leaves and the sound it starts go to a stream of their own: a
// sink that renders far ahead loses what is written to a stream after a flush.
constexpr uint64_t tail_step_ticks = oscillator_hz / 100;
constexpr uint64_t tail_limit_ticks = oscillator_hz / 4;
constexpr uint8_t timer_interrupt_bit = 0x01;  // masked while the sound driver runs

struct AudioOut {
  // Through the sound server's own protocol, which lets the stream close at rest and drop what
  // it queued at a key; SDL otherwise.
  bool server;
  SDL_AudioDeviceID device;  // 0: no sound through SDL
  // SDL's file driver, which runs on its own sleeps and is never held still.
  bool file_backed;
  bool resting;  // nothing queued until the converter is written; the device's lock is held
                 // unless the device is file-backed
  StepRenderer renderer;
  bool smooth;  // the listener asked for the steps to be smoothed
  OutputFilter filter;
  std::vector<DacWrite> writes;
  std::vector<int16_t> frames;
  std::vector<int16_t> unsent;  // rendered for the server, not yet written to it
  bool drop_unheard;            // a key came: this slice's frames and the server's queue go
  uint32_t silent_frames;       // since the last sound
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
  // The level is seen only when the host wakes, somewhere in the device's period: the lowest seen
  // may lie up to a period above the lowest there was, and only what lies beyond that is dropped.
  int32_t off = out.lowest_latency_frames - queue_floor_frames;
  if (off > 0) off = std::max(0, off - int32_t(device_period_frames));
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

// An empty queue, after a rest or a stall longer than the lead and the floor cover: silence before
// this slice's frames, so that the queue holds what the device may take at once and the floor
// beyond the host's lead, and every later frame keeps that place on the wall's time line.
void fill_empty_queue(int32_t ahead_frames) {
  int32_t silence = ahead_frames + device_take_frames + queue_floor_frames - int32_t(out.frames.size());
  if (silence > 0) out.frames.insert(out.frames.begin(), size_t(silence), int16_t(0));
  out.correction_frames = 0;
  restart_review();
}

// `queued_frames` hold the host's lead of `ahead_frames`; the rest is latency of the device's own.
void keep_latency(uint32_t queued_frames, int32_t ahead_frames, bool silent) {
  if (queued_frames == 0) {
    fill_empty_queue(ahead_frames);
    return;
  }
  review_queue(int32_t(queued_frames) - ahead_frames);
  if (silent && out.correction_frames != 0) correct_by(out.correction_frames);
}

void queue(std::vector<int16_t>& frames) {
  if (out.smooth) output_filter_run(out.filter, frames);
  if (!frames.empty()) SDL_QueueAudio(out.device, frames.data(), uint32_t(frames.size() * sizeof(int16_t)));
}

// Renders the slice's writes up to `now_ticks` into `out.frames`, counting the silence since the
// last sound; true when the slice is silent.
bool render_slice(uint64_t now_ticks) {
  out.frames.clear();
  for (const DacWrite& write : out.writes) step_renderer_write(out.renderer, write.at_ticks, write.value, out.frames);
  step_renderer_render(out.renderer, now_ticks, out.frames);
  bool silent =
      out.writes.empty() && std::all_of(out.frames.begin(), out.frames.end(), [](int16_t f) { return f == 0; });
  out.silent_frames = silent ? out.silent_frames + uint32_t(out.frames.size()) : 0;
  return silent;
}

// Resting: the converter's first write starts the renderer at its time; the device, held still,
// takes its frames at once when let go.
void device_slice(uint64_t now_ticks, int32_t ahead_frames) {
  if (out.resting && out.writes.empty()) return;
  bool waking = out.resting;
  if (waking) step_renderer_reset(out.renderer, out.writes.front().at_ticks, out.renderer.level);
  bool silent = render_slice(now_ticks);
  uint32_t queued_frames = SDL_GetQueuedAudioSize(out.device) / sizeof(int16_t);
  if (out.silent_frames >= rest_after_silent_frames) {
    if (queued_frames == 0) rest_output();
    return;
  }
  keep_latency(queued_frames, ahead_frames, silent);
  queue(out.frames);
  if (waking) {
    out.resting = false;
    if (!out.file_backed) SDL_UnlockAudioDevice(out.device);
  }
}

void send_unsent() {
  pulse_out_write(out.unsent.data(), out.unsent.size());
  out.unsent.clear();
}

// Through the server the frames are written as they are rendered, the first of a sound at once:
// the server plays them at its sink's pace, which the host's keeps up with. After a rest's
// silence nothing more is written, and the stream closes once it has played what it holds.
void server_slice(uint64_t now_ticks) {
  if (out.resting) {
    // A key after the player stopped, while its last frames and tail are still queued.
    if (std::exchange(out.drop_unheard, false)) pulse_out_cut();
    if (out.writes.empty()) {
      pulse_out_wind_down();
      return;
    }
    step_renderer_reset(out.renderer, out.writes.front().at_ticks, out.renderer.level);
    out.resting = false;
  }
  render_slice(now_ticks);
  if (out.smooth) output_filter_run(out.filter, out.frames);
  if (out.drop_unheard) {
    out.drop_unheard = false;
    out.frames.clear();
    out.unsent.clear();
    pulse_out_cut();
  }
  out.unsent.insert(out.unsent.end(), out.frames.begin(), out.frames.end());
  bool player_stopped = !(interrupt_mask_read() & timer_interrupt_bit);
  for (uint64_t until = now_ticks + tail_step_ticks; player_stopped && until <= now_ticks + tail_limit_ticks;
       until += tail_step_ticks) {
    out.frames.clear();
    step_renderer_render(out.renderer, until, out.frames);
    bool decayed = std::all_of(out.frames.begin(), out.frames.end(), [](int16_t f) { return f == 0; });
    if (out.smooth) output_filter_run(out.filter, out.frames);
    out.unsent.insert(out.unsent.end(), out.frames.begin(), out.frames.end());
    if (decayed) break;
  }
  if (player_stopped || out.silent_frames >= rest_after_silent_frames) {
    send_unsent();
    out.resting = true;
  } else if (out.unsent.size() >= server_write_frames) {
    send_unsent();
  }
}

void output_slice(uint64_t now_ticks, int32_t ahead_frames) {
  dac_take_writes(out.writes);
  if (out.smooth) output_filter_follow(out.filter, out.writes);
  if (out.server) {
    server_slice(now_ticks);
  } else if (out.device != 0) {
    device_slice(now_ticks, ahead_frames);
  }
}

}  // namespace

void desktop_audio_open(bool smooth) {
  out.device = 0;
  out.smooth = smooth;
  output_filter_reset(out.filter);
  // A driver named for SDL other than the server's is taken as asked (the tests' file driver).
  const char* driver = SDL_getenv("SDL_AUDIODRIVER");
  bool server_allowed = !driver || !driver[0] || std::strstr(driver, "pulseaudio") || std::strstr(driver, "pipewire");
  PulseServer server = server_allowed ? pulse_out_connect() : PulseServer::none;
  out.server = server == PulseServer::answered;
  if (server == PulseServer::silent) {
    // SDL's own way to the server would wait on it with no limit.
    std::fprintf(stderr, "sampler8: no sound output: the sound server does not answer\n");
    return;
  }
  // Through the server SDL's sound is not started at all: the capture is the server's too, and
  // SDL's own way to a server with no sink crashes as it starts.
  bool sdl_started = !out.server && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (out.server) {
    step_renderer_reset(out.renderer, 0, dac_level());
    out.resting = true;
  } else if (!sdl_started) {
    std::fprintf(stderr, "sampler8: no sound output: %s\n", SDL_GetError());
  } else {
    start_output();
  }
}

void desktop_audio_slice(uint64_t now_ticks, int64_t ahead_ns) {
  output_slice(now_ticks, int32_t(ahead_ns * int64_t(sound_rate_hz) / 1'000'000'000));
  desktop_audio_in_slice(now_ticks);
}

bool desktop_audio_through_server() { return out.server; }

AudioLead desktop_audio_play_lead() { return out.server ? server_lead : device_lead; }

bool desktop_audio_drop_unheard() {
  if (!out.server || (out.resting && !pulse_out_stream_open())) return false;
  out.drop_unheard = true;
  return true;
}

bool desktop_audio_at_rest() {
  // The server's stream is closed once it has played its last sound out: until then the host
  // keeps waking to see it closed, and a sound that comes meanwhile finds it still open.
  bool output_rests = out.server ? out.resting && !pulse_out_stream_open() : out.device == 0 || out.resting;
  return output_rests && desktop_audio_in_at_rest();
}

void desktop_audio_close() {
  desktop_audio_in_close();
  if (out.server) pulse_out_disconnect();
  out.server = false;
  if (out.device != 0 && out.resting && !out.file_backed) SDL_UnlockAudioDevice(out.device);
  if (out.device != 0) SDL_CloseAudioDevice(out.device);
  out.device = 0;
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
