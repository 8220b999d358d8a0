#include "platform/host/desktop/desktop_host.h"

#include <SDL.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos/dos_console.h"
#include "platform/dos/mouse_driver.h"
#include "platform/dos/take_journal.h"
#include "platform/host/desktop/desktop_alsa_messages.h"
#include "platform/host/desktop/desktop_audio.h"
#include "platform/host/desktop/desktop_audio_in.h"
#include "platform/host/desktop/desktop_break_signals.h"
#include "platform/host/desktop/desktop_file_argument.h"
#include "platform/host/desktop/desktop_file_open.h"
#include "platform/host/desktop/desktop_input.h"
#include "platform/host/desktop/desktop_title.h"
#include "platform/host/desktop/desktop_video.h"
#include "platform/host/desktop/desktop_x11_errors.h"
#include "platform/host/host.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/interrupt_mask.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint64_t ns_per_second = 1'000'000'000;
constexpr uint64_t ns_per_ms = 1'000'000;
// After a stall the clock may run fast for this long to catch up; the rest of the lag is dropped.
constexpr uint64_t catch_up_limit_ns = 30'000'000;
// How far virtual time may run ahead before the host sleeps it back to the wall. A wake-up
// costs far more CPU than a millisecond of the program's polling, so while the program only
// waits the host wakes every 16 slices (a frame of a 60 Hz display), and with a frame to show at
// every slice.
constexpr uint64_t idle_lead_ns = 16'000'000;
constexpr uint64_t busy_lead_ns = 1'000'000;
// While the sound driver runs (the timer interrupt masked) virtual time is kept ahead of the wall:
// a play as far as the sound output lets it be queued, so that a stall of the host that long (an
// X server busy for 16 ms) leaves no gap, and the host wakes seldom instead of every slice (a
// wake-up costs more than all the sound work between two). While capture runs, 12 to 44 ms: the
// host wakes every 32 ms, and the capture's reads keep behind its newest frame by that sleep too.
constexpr uint64_t record_lead_low_ns = 12'000'000;
constexpr uint64_t record_lead_high_ns = 44'000'000;
// Through a sound server, 12 to 232 ms: the host blocks until the capture's next fragment comes,
// every 200 ms, and runs the machine on from there, instead of waking six times as often.
constexpr uint64_t server_record_lead_low_ns = 12'000'000;
constexpr uint64_t server_record_lead_high_ns = 232'000'000;
// A slice of nothing but input polls with no sound to move is the program waiting for a command:
// the host blocks until a window event (a break signal sends one), and the clock then moves on by
// the wall time that passed.
// Window events are taken at every wake-up and at least this often, so input waits no longer.
constexpr uint64_t input_interval_ns = 16'000'000;
constexpr uint16_t rows_without_terminal = 25;
constexpr uint8_t timer_interrupt_bit = 0x01;  // IRQ 0 in the interrupt controller's mask

struct DesktopHost {
  uint64_t origin_wall_ns;  // wall time at which virtual time origin_ticks is due
  uint64_t origin_ticks;
  uint64_t last_input_ns;
  bool audio_open;
  bool smooth_output;             // asked for on the command line, for the sound's opening
  bool open_fullscreen;           // asked for on the command line, done once the window is open
  bool sound_driver_was_running;  // at the slice before
  uint16_t key_tail_dropped_at;   // the keyboard buffer's tail when a key last dropped the sound
  int break_signal;               // caught and not yet passed on: its number, and when it came
  uint64_t break_signal_ns;
} host;

// A break signal ends the program with 128 + the signal's number, the status a shell shows for a
// program that signal ended, so a caller tells an interrupt from a termination as before the
// signal was caught.
constexpr int signal_exit_base = 128;

uint64_t monotonic_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * ns_per_second + uint64_t(now.tv_nsec);
}

void sleep_until(uint64_t wall_ns) {
  timespec until{time_t(wall_ns / ns_per_second), long(wall_ns % ns_per_second)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void restart_clock() {
  host.origin_wall_ns = monotonic_ns();
  host.origin_ticks = machine.now_ticks;
}

uint64_t wall_due_ns(uint64_t now_ticks) {
  uint64_t ticks = now_ticks - host.origin_ticks;
  return host.origin_wall_ns + ticks / oscillator_hz * ns_per_second +
         ticks % oscillator_hz * ns_per_second / oscillator_hz;
}

struct Pace {
  uint64_t wall_ns;
  bool slept;
};

// Sleeps until `wall_ns`, or until a window event comes: gives the wall time it woke at.
uint64_t sleep_until_event(uint64_t wall_ns) {
  uint64_t wall = monotonic_ns();
  if (wall + ns_per_ms < wall_ns && SDL_WaitEventTimeout(nullptr, int((wall_ns - wall) / ns_per_ms))) {
    return monotonic_ns();
  }
  sleep_until(wall_ns);
  return wall_ns;
}

// Sleeps until `wall_ns`, or until the capture's next fragment comes: gives the wall time it woke at.
uint64_t sleep_until_capture(uint64_t wall_ns) {
  uint64_t wall = monotonic_ns();
  if (wall < wall_ns && desktop_audio_in_wait((wall_ns - wall) / 1000)) return monotonic_ns();
  sleep_until(wall_ns);
  return wall_ns;
}

// Sleeps once virtual time is `high_ns` ahead of the wall (within half a slice), until it is only
// `low_ns` ahead, or with `woken_by_input` until a window event (a key stops a play at once), or
// with `woken_by_capture` until the capture's next fragment; after a stall, drops the lag beyond
// the catch-up limit.
Pace keep_pace(uint64_t now_ticks, uint64_t low_ns, uint64_t high_ns, bool woken_by_input = false,
               bool woken_by_capture = false) {
  uint64_t due = wall_due_ns(now_ticks);
  uint64_t wall = monotonic_ns();
  if (wall + low_ns < due) {
    if (due - wall + busy_lead_ns / 2 < high_ns) return {wall, false};
    if (woken_by_input) return {sleep_until_event(due - low_ns), true};
    if (woken_by_capture) return {sleep_until_capture(due - low_ns), true};
    sleep_until(due - low_ns);
    return {due - low_ns, true};
  }
  if (wall > due + catch_up_limit_ns) host.origin_wall_ns += wall - due - catch_up_limit_ns;
  return {wall, false};
}

// A break signal wakes a host blocked on window events with an event of its own, which the
// input ignores.
void wake_for_break() {
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
}

// The program only waits: blocks until a window event, then brings virtual
// time up to the wall, as the polls would have in that time.
Pace wait_for_event(uint64_t now_ticks) {
  if (!desktop_break_signal_waiting() && host.break_signal == 0) SDL_WaitEvent(nullptr);
  uint64_t due = wall_due_ns(now_ticks);
  uint64_t wall = monotonic_ns();
  if (wall > due) {
    uint64_t lag = wall - due;
    machine_pass_time(lag / ns_per_second * oscillator_hz + lag % ns_per_second * oscillator_hz / ns_per_second);
  }
  return {wall, true};
}

// The rows of the terminal the program was started from, if any of its standard streams is one.
uint16_t terminal_rows() {
  for (int fd = 0; fd <= 2; ++fd) {
    winsize size;
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  }
  return rows_without_terminal;
}

// Says what failed when SDL found no display to use: the display named could not be opened,
// or none is named.
void explain_missing_display() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  bool x11_named = x11 && x11[0], wayland_named = wayland && wayland[0];
  if (x11_named && wayland_named) {
    SDL_SetError("cannot open the display %s named by DISPLAY, nor %s named by WAYLAND_DISPLAY", x11, wayland);
  } else if (x11_named) {
    SDL_SetError("cannot open the display %s named by DISPLAY", x11);
  } else if (wayland_named) {
    SDL_SetError("cannot open the display %s named by WAYLAND_DISPLAY", wayland);
  } else {
    SDL_SetError("no display (neither DISPLAY nor WAYLAND_DISPLAY names one)");
  }
}

[[noreturn]] void no_display() {
  std::fprintf(stderr, "sampler8: cannot open a window: %s\n", SDL_GetError());
  host_shutdown();
  std::exit(1);
}

// Without a display named there is none to open: said first and alone, before a file given is
// converted or SDL tries its drivers, Wayland's among them, which says on standard error that it
// found no runtime folder.
void refuse_unless_display_named() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (SDL_getenv("SDL_VIDEODRIVER") || (x11 && x11[0]) || (wayland && wayland[0])) return;
  explain_missing_display();
  no_display();
}

// What the start leaves until the first frame is shown. Before it, connecting to the sound server
// or SDL's trying of the sound drivers held the window back 1 to 5 ms, and a second thread in the
// process (the server's, the break signals') 4 ms more: the input method's compose table, read as
// the window system starts, is read under a lock once there is one. Nothing is played, and the
// host blocks on no window event, before the window takes a key.
void finish_start() {
  desktop_break_signals_wake(wake_for_break);
  desktop_alsa_messages_off();
  desktop_audio_open(host.smooth_output);
  host.audio_open = true;
  restart_clock();
}

}  // namespace

void desktop_host_start(const DesktopHostOptions& options) {
  host.open_fullscreen = options.fullscreen;
  desktop_video_set_comforts(options.scale, options.show_marks);
  mouse_driver_install(true);
  // The break is the host's from the start: SDL's own handler would exist only while its event
  // subsystem is up, and would turn SIGINT into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  desktop_break_signals_catch();
  refuse_unless_display_named();
  // After the break is caught: a signal during a conversion ends the program once it is done,
  // leaving no part-made file in the cache.
  if (options.file_to_load) desktop_file_open(options.file_to_load);
  host.smooth_output = options.smooth_output;
  take_journal_enable(TakeKeeping::on_disk);
  desktop_title_tell_recovered(options.takes_recovered, options.last_take_recovered);
  restart_clock();
}

bool host_open_screen() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    bool driver_chosen = SDL_getenv("SDL_VIDEODRIVER");
    // With only DISPLAY named, only X11 is tried: Wayland's library, tried after it, would say it
    // found no runtime folder before the one line that tells why there is no window.
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!driver_chosen && !(wayland && wayland[0])) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (!driver_chosen) explain_missing_display();
      no_display();
    }
    // Without a display SDL falls back to drivers that show nothing; only take one if asked to.
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !driver_chosen) {
      explain_missing_display();
      no_display();
    }
    // On X11 the window's own shared-memory image is the cheap path; SDL would otherwise draw
    // through OpenGL, which without a GPU costs a core.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!desktop_video_open()) no_display();
  if (std::exchange(host.open_fullscreen, false)) desktop_video_toggle_fullscreen();
  SDL_StartTextInput();
  // Opening the window is a stall of the host's making, not the machine's: no catching up.
  restart_clock();
  return true;
}

uint16_t host_close_screen() {
  if (!desktop_x11_display_failed()) desktop_video_close();
  return terminal_rows();
}

void host_slice(uint64_t now_ticks) {
  if (desktop_audio_in_take_hold()) restart_clock();
  // Before the input, whose key would end the recorder's run of writes in memory.
  take_journal_slice();
  bool sound_driver_running = interrupt_mask_read() & timer_interrupt_bit;
  bool window_usable = desktop_video_is_open() && !desktop_x11_display_failed();
  bool drawing_paused = machine.only_waiting || sound_driver_running;
  Pace pace;
  AudioLead lead = desktop_audio_play_lead();
  // At the slice after a play the server's stream is yet to have the sound's last frames and its
  // tail: virtual time keeps its lead until then. Falling back to the wall at once, the host would
  // sleep out the queue the server plays from before it sent them, and the sound would break just
  // before its end.
  bool play_ended = host.sound_driver_was_running && !sound_driver_running;
  host.sound_driver_was_running = sound_driver_running;
  uint64_t low_ns = play_ended && desktop_audio_through_server() ? lead.low_ns : 0;
  bool capture_from_server = desktop_audio_in_from_server();
  // The first frame is shown at once: the host neither sleeps to keep pace nor takes input before
  // it (1.5 ms), and the rest of the start follows it.
  bool first_frame = window_usable && !host.audio_open;
  if (first_frame) {
    pace = {monotonic_ns(), false};
  } else if (sound_driver_running && desktop_audio_in_at_rest()) {
    pace = keep_pace(now_ticks, lead.low_ns, lead.high_ns, window_usable);
  } else if (sound_driver_running && capture_from_server) {
    pace = keep_pace(now_ticks, server_record_lead_low_ns, server_record_lead_high_ns, false, true);
  } else if (sound_driver_running) {
    pace = keep_pace(now_ticks, record_lead_low_ns, record_lead_high_ns);
  } else if (desktop_video_frame_pending(drawing_paused)) {
    pace = keep_pace(now_ticks, low_ns, low_ns + busy_lead_ns);
  } else if (machine.only_waiting && window_usable && desktop_audio_at_rest()) {
    pace = wait_for_event(now_ticks);
  } else {
    // While a sound's last frames are still heard a key must silence them at once.
    pace = keep_pace(now_ticks, low_ns, low_ns + idle_lead_ns, window_usable && !desktop_audio_at_rest());
  }
  // While a recording runs its reads are behind the sound: a key, or a break signal, reaches the
  // program at the sound of its own moment, so the take keeps what was heard up to it.
  uint32_t behind_ms = desktop_audio_in_behind_ms();
  // Through a server the window's input is taken as the host wakes for a fragment, at the lead the
  // reads took their place from: their lag alone is the input's.
  if (behind_ms != 0 && !capture_from_server) {
    behind_ms += uint32_t((record_lead_high_ns - record_lead_low_ns) / ns_per_ms);
  }
  if (int number = desktop_break_signal_take(); number != 0 && host.break_signal == 0) {
    host.break_signal = number;
    host.break_signal_ns = pace.wall_ns;
  }
  if (host.break_signal != 0 && pace.wall_ns - host.break_signal_ns >= behind_ms * ns_per_ms) {
    console_break(signal_exit_base + std::exchange(host.break_signal, 0));
  }
  if (window_usable && !first_frame && (pace.slept || pace.wall_ns - host.last_input_ns >= input_interval_ns)) {
    host.last_input_ns = pace.wall_ns;
    desktop_input_pump(pace.wall_ns, behind_ms);
    desktop_video_show_pointer(mouse_driver_pointer().visible);
    // The key stops the play at the sound heard so far: the rest of the lead is the key's. Once
    // for each key: while it waits to be read the tail its stop left is heard out, not cut again.
    uint16_t key_tail = bda_keyboard_tail();
    if (bda_keyboard_head() == key_tail) {
      host.key_tail_dropped_at = 0;  // no tail is 0: the buffer lies beyond it
    } else if (key_tail != host.key_tail_dropped_at && desktop_audio_drop_unheard()) {
      host.key_tail_dropped_at = key_tail;
      restart_clock();
    }
  }
  desktop_file_argument_type();
  desktop_title_slice(sound_driver_running);
  desktop_audio_slice(machine.now_ticks, int64_t(wall_due_ns(machine.now_ticks) - pace.wall_ns));
  if (window_usable) desktop_video_present_if_due(pace.wall_ns, drawing_paused);
  if (first_frame && !desktop_video_frame_pending(drawing_paused)) finish_start();
}

void desktop_host_take_input_now() {
  if (desktop_video_is_open() && !desktop_x11_display_failed()) {
    uint64_t wall = monotonic_ns();
    host.last_input_ns = wall;
    desktop_input_pump(wall, 0);
  }
}

void host_shutdown() {
  // A failed display cannot take the window's closing: the process's end releases both.
  bool display_usable = !desktop_x11_display_failed();
  if (display_usable) desktop_video_close();
  if (host.audio_open) {
    desktop_audio_close();
    host.audio_open = false;
  }
  // On X11 the process's end releases the display too: SDL_Quit would give Xlib's own handler,
  // which ends the program with status 1, the error of a request still on its way on SDL's
  // second connection (one that named the window as it went).
  if (display_usable && !desktop_x11_display()) SDL_Quit();
}
