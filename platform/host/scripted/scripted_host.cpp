/*
 * Plays a timed list of input into the emulated PC and stops a run that goes on too long. The
 * script calls insert events into a list kept in time order, and each host slice fires those whose
 * time has come, then checks the deadline. A test calls script_start first, since it drops
 * scheduled events and puts the deadline, display, mouse and console rows back to their defaults.
 */
#include "platform/host/scripted/scripted_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos_console.h"
#include "platform/dos/graphics.h"
#include "platform/dos/mouse_driver.h"
#include "platform/dos/platform_reset.h"
#include "platform/host/host.h"
#include "platform/host/scripted/png_file.h"
#include "platform/host/scripted/scripted_input.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/scan_codes.h"

namespace {

// Which fields count depends on the kind: a key uses the codes, a mouse event the position and
// buttons, the other two only the time.
struct ScriptEvent {
  enum Kind { key, mouse, end_of_input, console_break_key } kind;
  uint64_t at;
  uint8_t scan_code, character;
  int x, y;
  uint16_t buttons;
};

struct ScriptedHost {
  std::vector<ScriptEvent> events;  // in the order they fire
  // Events before this index have fired; they stay in the list until script_start clears it.
  size_t next_event;
  uint64_t deadline;
  bool display_available;
  uint16_t console_rows;
} script;

// Searches only the events not yet fired, so one scheduled for a time already past still fires, at
// the next slice. Events with equal times fire in the order they were scheduled.
void schedule(const ScriptEvent& event) {
  auto later = std::upper_bound(script.events.begin() + long(script.next_event), script.events.end(), event.at,
                                [](uint64_t at, const ScriptEvent& e) { return at < e.at; });
  script.events.insert(later, event);
}

void fire(const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::key:
      keyboard_buffer_push(event.scan_code, event.character);
      break;
    case ScriptEvent::mouse:
      mouse_driver_move(event.x, event.y);
      mouse_driver_set_buttons(event.buttons);
      break;
    case ScriptEvent::end_of_input:
      console_end_of_input();
      break;
    case ScriptEvent::console_break_key:
      console_break();
      break;
  }
}

}  // namespace

MachineConfig script_default_config() {
  MachineConfig config = machine_default_config();
  config.costs.graphics_call_ticks = 0;
  config.costs.video_write_ticks = 0;
  config.costs.line_pixel_ticks = 0;
  return config;
}

void script_start(const MachineConfig& config) {
  script.events.clear();
  script.next_event = 0;
  script.deadline = ms(600'000);
  script.display_available = true;
  script.console_rows = 25;
  platform_reset(config);
  mouse_driver_install(true);
  script_input_disconnected();
}

void script_mouse_fitted(bool fitted) { mouse_driver_install(fitted); }
void script_display_available(bool available) { script.display_available = available; }
void script_console_rows(uint16_t rows) { script.console_rows = rows; }

void script_key(uint64_t at, uint8_t scan_code, uint8_t character) {
  schedule({ScriptEvent::key, at, scan_code, character, 0, 0, 0});
}

void script_extended_key(uint64_t at, uint8_t scan_code) { script_key(at, scan_code, 0); }

// "ab" at ms(10) puts a at 10 ms and b at 11 ms, and returns ms(12); an empty text returns `at`
// unchanged.
uint64_t script_typing(uint64_t at, const char* text) {
  for (const char* c = text; *c; ++c, at += ms(1)) {
    script_key(at, scan_code_of_character(uint8_t(*c)), uint8_t(*c));
  }
  return at;
}

// Each event sets the whole mouse state, so a drag must repeat the held buttons at every move.
void script_mouse(uint64_t at, int x, int y, uint16_t buttons) {
  schedule({ScriptEvent::mouse, at, 0, 0, x, y, buttons});
}

void script_end_of_input(uint64_t at) { schedule({ScriptEvent::end_of_input, at, 0, 0, 0, 0, 0}); }
void script_break(uint64_t at) { schedule({ScriptEvent::console_break_key, at, 0, 0, 0, 0, 0}); }
void script_deadline(uint64_t at) { script.deadline = at; }

bool script_write_screen_png(const char* path) {
  static uint8_t rgb[screen_height][screen_width][3];
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      const uint8_t* colour = framebuffer.palette[framebuffer.pixels[y][x]];
      // Widens 6-bit colour to 8 bits by repeating its top bits below: 63 gives 252 | 3 = 255, 32
      // gives 128 | 2 = 130.
      for (int c = 0; c < 3; ++c) rgb[y][x][c] = uint8_t(colour[c] << 2 | colour[c] >> 4);
    }
  }
  return write_png_rgb(path, &rgb[0][0][0], screen_width, screen_height);
}

bool host_open_screen() { return script.display_available; }

uint16_t host_close_screen() { return script.console_rows; }

void host_slice(uint64_t now_ticks) {
  while (script.next_event < script.events.size() && script.events[script.next_event].at <= now_ticks) {
    fire(script.events[script.next_event++]);
  }
  // Checked after firing, so input due in this slice still arrives; a slice exactly at the
  // deadline passes.
  if (now_ticks > script.deadline) {
    std::fprintf(stderr, "scripted host: the program was still running at its deadline (%llu ms)\n",
                 (unsigned long long)(script.deadline / ticks_per_ms));
    std::abort();
  }
}

void host_shutdown() {}
