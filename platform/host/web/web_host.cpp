#include "platform/host/web/web_host.h"

#include "platform/dos/mouse_driver.h"
#include "platform/host/host.h"
#include "platform/host/web/web_audio.h"
#include "platform/host/web/web_input.h"
#include "platform/host/web/web_page.h"
#include "platform/host/web/web_take.h"
#include "platform/host/web/web_video.h"
#include "platform/pc/interrupt_mask.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint64_t ns_per_second = 1'000'000'000;
constexpr uint64_t ns_per_ms = 1'000'000;
// After a stall (a hidden tab is woken once a second) the clock may run fast for this long to
// catch up; the rest of the lag is dropped.
constexpr uint64_t catch_up_limit_ns = 30'000'000;
// While the microphone is open the page keeps every frame it takes, up to a minute of them
// (web/page.js), and the clock catches up on all of it, so that a take in a hidden or frozen tab
// holds the whole of its time.
constexpr uint64_t capture_catch_up_limit_ns = 60'000'000'000;
// How far virtual time may run ahead before the host gives the page control until the wall has
// caught up. A browser wakes a waiting page no sooner than about 4 ms later, so while the sound
// driver records, or a frame waits, the host yields at 4 ms ahead; while the program runs on
// without a frame to show, at 16 ms, a frame of a 60 Hz display. While it only waits for input,
// the host gives the page control until input comes.
constexpr uint64_t idle_lead_ns = 16'000'000;
constexpr uint64_t busy_lead_ns = 4'000'000;
// While a sound plays, virtual time is kept 20 to 300 ms ahead of the wall: what is played is
// queued that far ahead, so the page's thread wakes for it and hands it over about 4 times a
// second rather than 250, and a stall of the page's thread of 20 ms leaves no gap. A key still
// silences it at once: the page drops the queue.
constexpr uint64_t play_lead_low_ns = 20'000'000;
constexpr uint64_t play_lead_high_ns = 300'000'000;
// The longest wait for the microphone's next frames, which come every 10 ms.
constexpr uint64_t capture_wait_ns = 20'000'000;
// Behind the wall (a slow machine, a stall), the page still gets control this often.
constexpr uint64_t longest_run_ns = 16'000'000;
constexpr uint16_t console_rows = 25;          // a page has no terminal: the standard console's rows
constexpr uint8_t timer_interrupt_bit = 0x01;  // IRQ 0 in the interrupt controller's mask

struct WebHost {
  uint64_t origin_wall_ns;  // wall time at which virtual time origin_ticks is due
  uint64_t origin_ticks;
  uint64_t last_yield_ns;
} host;

void restart_clock() {
  host.origin_wall_ns = web_page_now_ns();
  host.origin_ticks = machine.now_ticks;
}

uint64_t wall_due_ns(uint64_t now_ticks) {
  uint64_t ticks = now_ticks - host.origin_ticks;
  return host.origin_wall_ns + ticks / oscillator_hz * ns_per_second +
         ticks % oscillator_hz * ns_per_second / oscillator_hz;
}

void take_input() {
  if (!web_video_is_open()) return;
  web_input_pump();
  if (web_page_take_silenced()) web_audio_silence();
  web_page_show_pointer(mouse_driver_pointer().visible, !keyboard_buffer_empty());
}

// Shows what is due, hands over the sound, and lets the page run for `wait_ns` or until input
// comes (or with `until_captured`, the microphone's next frames); then takes the input that came
// meanwhile.
void yield_to_page(uint64_t wall_ns, uint64_t wait_ns, bool until_captured = false) {
  web_video_present_if_due(wall_ns);
  web_audio_flush();
  web_take_tell_page();
  web_page_yield(int((wait_ns + ns_per_ms - 1) / ns_per_ms), until_captured);
  host.last_yield_ns = web_page_now_ns();
  take_input();
}

// Yields once virtual time is `high_ns` ahead of the wall, until it is only `low_ns` ahead; after
// a stall, drops the lag beyond the catch-up limit.
void keep_pace(uint64_t now_ticks, uint64_t low_ns, uint64_t high_ns) {
  uint64_t due = wall_due_ns(now_ticks);
  uint64_t wall = web_page_now_ns();
  if (wall < due && due - wall >= high_ns) return yield_to_page(wall, due - wall - low_ns);
  uint64_t catch_up_ns = web_audio_in_open() ? capture_catch_up_limit_ns : catch_up_limit_ns;
  if (wall > due + catch_up_ns) host.origin_wall_ns += wall - due - catch_up_ns;
  if (wall - host.last_yield_ns >= longest_run_ns) yield_to_page(wall, 0);
}

// The program only waits for input, with nothing to show or play: the page has control until an
// event comes, and virtual time then moves on by the wall time that passed, as the polls would
// have in that time. No timer runs meanwhile.
void wait_for_event(uint64_t now_ticks) {
  web_audio_flush();
  web_page_show_pointer(mouse_driver_pointer().visible, !keyboard_buffer_empty());
  web_page_wait_for_event();
  uint64_t wall = web_page_now_ns();
  host.last_yield_ns = wall;
  uint64_t due = wall_due_ns(now_ticks);
  if (wall > due) {
    uint64_t lag = wall - due;
    machine_pass_time(lag / ns_per_second * oscillator_hz + lag % ns_per_second * oscillator_hz / ns_per_second);
  }
  take_input();
}

}  // namespace

void web_host_start() {
  mouse_driver_install(true);
  web_take_start();
  restart_clock();
  host.last_yield_ns = host.origin_wall_ns;
}

bool host_open_screen() {
  web_video_open();
  // Opening the screen is not the machine's stall: no catching up.
  restart_clock();
  return true;
}

uint16_t host_close_screen() {
  web_video_close();
  return console_rows;
}

void host_slice(uint64_t now_ticks) {
  bool sound_driver_running = interrupt_mask_read() & timer_interrupt_bit;
  web_audio_slice(now_ticks);
  web_take_follow();
  if (web_audio_in_waits_for_frames(now_ticks)) return yield_to_page(web_page_now_ns(), capture_wait_ns, true);
  bool sounding = web_audio_sounding();
  // While sound goes to the page, until the output rests after a play, its queue is not let run dry.
  uint64_t low_ns = sounding ? play_lead_low_ns : 0;
  if (sound_driver_running && sounding) {
    keep_pace(now_ticks, low_ns, play_lead_high_ns);
  } else if (web_video_frame_pending() || sound_driver_running) {
    keep_pace(now_ticks, low_ns, low_ns + busy_lead_ns);
  } else if (machine.only_waiting && web_video_is_open() && web_audio_at_rest()) {
    wait_for_event(now_ticks);
  } else {
    keep_pace(now_ticks, low_ns, low_ns + idle_lead_ns);
  }
}

void host_shutdown() {
  web_video_close();
  web_audio_close();
}
