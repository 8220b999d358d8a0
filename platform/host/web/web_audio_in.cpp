// The web host's sampling input: the microphone, requested from the page on the first read of
// the input and let go while the reads stay away. While the browser asks the user, and if the
// user refuses after a recording has begun, the input reads as silence; later reads of a refused
// or absent microphone read as unconnected, which the recorder's calibration centres.
#include <algorithm>
#include <cstdint>

#include "platform/host/audio/capture_sampler.h"
#include "platform/host/audio/output_clock.h"
#include "platform/host/host.h"
#include "platform/host/web/web_audio.h"
#include "platform/host/web/web_page.h"
#include "platform/pc/machine.h"

namespace {

// A recording reads the input thousands of times a second; this long without a read, the
// microphone is let go until the next one.
constexpr uint64_t idle_reads_ticks = 250 * ticks_per_ms;

// The page hands the microphone's frames over whenever it runs, so after it was held up they
// come in a burst while virtual time is still catching up on the wall. The sampler is given them
// at the pace of virtual time from its first frames on, so that a stall the clock catches up on
// is not taken for a late device; the page holds up to a minute of them, which the clock catches
// up on (web_host.cpp), and beyond that drops the oldest.
// The page's thread hands them over up to 20 ms late. When they are later than that (the machine
// catching up runs faster than the page can hand over what it kept, and in the end past the
// newest frame), the host waits for them: the reads would otherwise pass the newest frame and
// hold it where the microphone's sound was. A microphone that gives nothing through this many
// waits is no longer waited for.
constexpr CaptureDelivery capture_from_page{480, 0, 960};
constexpr int longest_wait_without_frames = 25;
// The first read holds the machine until the microphone's first frames, as the desktop's does, for
// as many waits as this (3 s): the take then starts with them instead of silence, which in an
// engine whose audio starts slowly from rest (Firefox's, 1.4 to 2 s) began every take. A
// microphone the browser still asks the user for is then read as silence until it comes.
constexpr int longest_wait_for_first_frames = 150;

struct AudioIn {
  bool open;
  uint64_t last_read_ticks;
  bool metering;
  uint64_t metered_from_ticks;  // virtual time of the first frames
  uint64_t frames_at_start;     // how many came then
  uint64_t frames_pushed;
  int waits_without_frames;
  int waits_for_first_frames;
  CaptureSampler sampler;
  int16_t frames[4096];
} in;

uint64_t frames_short(uint64_t now_ticks) {
  uint64_t due = in.frames_at_start + frame_at_ticks(now_ticks - in.metered_from_ticks);
  return due > in.frames_pushed ? due - in.frames_pushed : 0;
}

int frames_due(uint64_t now_ticks) {
  constexpr uint64_t room = sizeof in.frames / sizeof in.frames[0];
  return int(in.metering ? std::min(frames_short(now_ticks), room) : room);
}

}  // namespace

int host_sampling_input(uint64_t at_ticks) {
  if (!in.open) {
    if (web_page_capture_state() == WebCapture::unavailable) return -1;
    capture_sampler_reset(in.sampler, capture_from_page);
    web_page_capture_open();
    in.open = true;
    in.metering = false;
    in.frames_pushed = 0;
    in.waits_for_first_frames = 0;
  }
  in.last_read_ticks = at_ticks;
  return capture_sampler_level(in.sampler, at_ticks);
}

void web_audio_in_slice(uint64_t now_ticks) {
  if (!in.open) return;
  if (now_ticks - in.last_read_ticks > idle_reads_ticks) return web_audio_in_close();
  for (;;) {
    int count = web_page_take_capture(in.frames, frames_due(now_ticks));
    if (count == 0) break;
    capture_sampler_push(in.sampler, in.frames, size_t(count), now_ticks);
    if (!in.metering) {
      in.metering = true;
      in.metered_from_ticks = now_ticks;
      in.frames_at_start = uint64_t(count);
    }
    in.frames_pushed += uint64_t(count);
  }
}

bool web_audio_in_waits_for_frames(uint64_t now_ticks) {
  if (in.open && in.frames_pushed == 0 && web_page_capture_state() != WebCapture::unavailable) {
    return ++in.waits_for_first_frames <= longest_wait_for_first_frames;
  }
  if (!in.metering || frames_short(now_ticks) < capture_from_page.late_frames) {
    in.waits_without_frames = 0;
    return false;
  }
  if (++in.waits_without_frames <= longest_wait_without_frames) return true;
  in.metering = false;  // the frames are taken as they come, from the next ones on
  return false;
}

void web_audio_in_close() {
  if (in.open) web_page_capture_close();
  in.open = false;
}

bool web_audio_in_open() { return in.open; }
