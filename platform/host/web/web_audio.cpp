#include "platform/host/web/web_audio.h"

#include <algorithm>
#include <vector>

#include "platform/host/audio/output_clock.h"
#include "platform/host/audio/step_renderer.h"
#include "platform/host/web/web_page.h"
#include "platform/pc/printer_dac.h"

namespace {

// Frames go to the page at every flush, or sooner once this many (300 ms) have gathered: more
// than a play renders between two yields, so that each message, which wakes the browser's audio
// thread, carries a wake-up's worth, and yet a long stretch without a flush does not hold back
// sound the page's queue is waiting for.
constexpr size_t flush_frames = 14400;
// After this much silence nothing more goes to the page, which lets its sound device rest: no
// wake-ups of the browser's audio thread nor of the sound server while the program only waits.
// The next converter write wakes it again.
constexpr uint32_t rest_after_silent_frames = sound_rate_hz / 5;

struct AudioOut {
  bool resting;    // nothing goes to the page until the converter is written
  bool silencing;  // a key came: what is rendered until the next slice is dropped
  StepRenderer renderer;
  std::vector<DacWrite> writes;
  std::vector<int16_t> frames;
  uint32_t silent_frames;  // since the last sound
} out = {.resting = true};

void rest_output() {
  out.frames.clear();
  if (!out.resting) web_page_sound_rest();
  out.resting = true;
}

void wake_output() {
  step_renderer_reset(out.renderer, out.writes.front().at_ticks, out.renderer.level);
  out.silent_frames = 0;
  out.resting = false;
  web_page_sound_wake();
}

}  // namespace

void web_audio_slice(uint64_t now_ticks) {
  web_audio_in_slice(now_ticks);
  dac_take_writes(out.writes);
  // Until the page's sound has started, and in the slice a key came in (the player looks at the
  // keyboard buffer after every sample, so it stopped within it), the converter's writes are
  // history: the output starts silent from where the converter stands.
  if (!web_page_sound_running() || out.silencing) {
    out.silencing = false;
    step_renderer_reset(out.renderer, now_ticks, dac_level());
    return rest_output();
  }
  if (out.resting && out.writes.empty()) return;
  if (out.resting) wake_output();
  size_t kept_frames = out.frames.size();
  for (const DacWrite& write : out.writes) step_renderer_write(out.renderer, write.at_ticks, write.value, out.frames);
  step_renderer_render(out.renderer, now_ticks, out.frames);
  bool silent = out.writes.empty() && std::all_of(out.frames.begin() + ptrdiff_t(kept_frames), out.frames.end(),
                                                  [](int16_t f) { return f == 0; });
  out.silent_frames = silent ? out.silent_frames + uint32_t(out.frames.size() - kept_frames) : 0;
  if (out.silent_frames >= rest_after_silent_frames) return rest_output();
  if (out.frames.size() >= flush_frames) web_audio_flush();
}

void web_audio_silence() {
  out.silencing = true;
  out.frames.clear();
}

bool web_audio_sounding() { return !out.resting; }

bool web_audio_at_rest() {
  WebCapture capture = web_page_capture_state();
  return out.resting && (capture == WebCapture::closed || capture == WebCapture::unavailable);
}

void web_audio_flush() {
  if (out.frames.empty()) return;
  web_page_play(out.frames.data(), int(out.frames.size()));
  out.frames.clear();
}

void web_audio_close() {
  web_audio_flush();
  web_audio_in_close();
}
