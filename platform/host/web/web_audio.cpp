#include "platform/host/web/web_audio.h"

#include <vector>

#include "platform/host/audio/step_renderer.h"
#include "platform/host/web/web_page.h"
#include "platform/pc/printer_dac.h"

namespace {

// Frames go to the page at every flush, or sooner once this many (10 ms) have gathered, so a
// long stretch without a flush does not hold back sound the page's queue is waiting for.
constexpr size_t flush_frames = 480;

struct AudioOut {
  bool started;
  StepRenderer renderer;
  std::vector<DacWrite> writes;
  std::vector<int16_t> frames;
} out;

}  // namespace

void web_audio_slice(uint64_t now_ticks) {
  web_audio_in_slice(now_ticks);
  dac_take_writes(out.writes);
  if (!web_page_sound_running()) {
    out.started = false;
    out.frames.clear();
    return;
  }
  if (!out.started) {  // the converter's earlier writes are history: start from where it stands
    step_renderer_reset(out.renderer, now_ticks, dac_level());
    out.started = true;
    out.writes.clear();
  }
  for (const DacWrite& write : out.writes) step_renderer_write(out.renderer, write.at_ticks, write.value, out.frames);
  step_renderer_render(out.renderer, now_ticks, out.frames);
  if (out.frames.size() >= flush_frames) web_audio_flush();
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
