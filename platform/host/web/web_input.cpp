#include "platform/host/web/web_input.h"

#include <cstring>

#include "platform/dos_console.h"
#include "platform/host/web/web_page.h"
#include "platform/mouse_driver.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/scan_codes.h"

namespace {

// Keys by the page's names (KeyboardEvent.key), with the word the BIOS stores for each.
struct NamedKey {
  const char* name;
  uint8_t scan_code, character;
};
constexpr NamedKey named_keys[] = {
    {"Enter", scan_enter, 13},   {"Backspace", scan_backspace, 8}, {"Escape", scan_esc, 27},
    {"F1", scan_f1, 0},          {"F2", scan_f1 + 1, 0},           {"F3", scan_f1 + 2, 0},
    {"F4", scan_f1 + 3, 0},      {"Home", scan_home, 0},           {"ArrowUp", scan_up, 0},
    {"PageUp", scan_page_up, 0}, {"ArrowLeft", scan_left, 0},      {"ArrowRight", scan_right, 0},
    {"End", scan_end, 0},        {"ArrowDown", scan_down, 0},      {"PageDown", scan_page_down, 0},
    {"Insert", scan_insert, 0},  {"Delete", scan_delete, 0},
};

struct WebInput {
  uint16_t buttons;  // the driver's word: bit 0 left, bit 1 right, bit 2 middle
} input;

// An extended key goes in with the code the BIOS gives it under the shift key held, so that
// Shift-F3 is not F3; a combination the BIOS stores nothing for is dropped.
void key(const char* name, KeyShift shift) {
  for (const NamedKey& named : named_keys) {
    if (std::strcmp(name, named.name) != 0) continue;
    uint8_t scan_code = named.character != 0 ? named.scan_code : scan_code_with_shift(named.scan_code, shift);
    if (scan_code != 0) keyboard_buffer_push(scan_code, named.character);
    return;
  }
}

// Typed text as the layout gives it; bytes beyond ASCII go in one by one, so a UTF-8 file name
// typed at a prompt names the same file in the page's folder.
void text(const char* typed) {
  for (const char* at = typed; *at; ++at) {
    uint8_t character = uint8_t(*at);
    keyboard_buffer_push(character < 0x80 ? scan_code_of_character(character) : 0, character);
  }
}

void handle(const WebEvent& event) {
  switch (event.kind) {
    case WebEvent::key:
      key(event.name, KeyShift(event.shift));
      break;
    case WebEvent::text:
      text(event.name);
      break;
    case WebEvent::pointer_move:
      mouse_driver_move(event.x, event.y);
      break;
    case WebEvent::button_down:
    case WebEvent::button_up:
      mouse_driver_move(event.x, event.y);
      if (event.kind == WebEvent::button_down) {
        input.buttons |= uint16_t(event.button);
      } else {
        input.buttons &= uint16_t(~event.button);
      }
      mouse_driver_set_buttons(input.buttons);
      break;
    case WebEvent::console_break:
      console_break();
      break;
    case WebEvent::none:
      break;
  }
}

// Keystrokes the buffer can still take (it holds 15 of its 16 words).
size_t keyboard_room() {
  constexpr uint16_t ring_bytes = bda_keyboard_buffer_end - bda_keyboard_buffer_start;
  uint16_t waiting_bytes = uint16_t(bda_keyboard_tail() - bda_keyboard_head() + ring_bytes) % ring_bytes;
  return size_t(ring_bytes / 2 - 1 - waiting_bytes / 2);
}

size_t keystrokes_of(const WebEvent& event) {
  if (event.kind == WebEvent::key) return 1;
  return event.kind == WebEvent::text ? std::strlen(event.name) : 0;
}

}  // namespace

void web_input_pump() {
  uint16_t pressed_in_batch = 0;
  for (;;) {
    WebEvent event{};
    web_page_peek_event(&event);
    if (event.kind == WebEvent::none) return;
    if (event.kind == WebEvent::button_up && (pressed_in_batch & event.button)) return;
    if (keystrokes_of(event) > keyboard_room()) return;
    web_page_drop_event();
    if (event.kind == WebEvent::button_down) pressed_in_batch |= uint16_t(event.button);
    handle(event);
  }
}
