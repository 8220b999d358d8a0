#include "platform/host/web/web_input.h"

#include <cstring>

#include "platform/dos/dos_console.h"
#include "platform/dos/mouse_driver.h"
#include "platform/host/web/web_page.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/scan_codes.h"

namespace {

// Keys by the page's names (KeyboardEvent.key), with the PC keyboard's key for each.
struct NamedKey {
  const char* name;
  uint16_t key;
};
constexpr NamedKey named_keys[] = {
    {"Enter", scan_enter},
    {"Backspace", scan_backspace},
    {"Escape", scan_esc},
    {"F1", scan_f1},
    {"F2", scan_f1 + 1},
    {"F3", scan_f1 + 2},
    {"F4", scan_f1 + 3},
    {"Home", grey_key | scan_home},
    {"ArrowUp", grey_key | scan_up},
    {"PageUp", grey_key | scan_page_up},
    {"ArrowLeft", grey_key | scan_left},
    {"ArrowRight", grey_key | scan_right},
    {"End", grey_key | scan_end},
    {"ArrowDown", grey_key | scan_down},
    {"PageDown", grey_key | scan_page_down},
    {"Insert", grey_key | scan_insert},
    {"Delete", grey_key | scan_delete},
};

struct WebInput {
  uint16_t buttons;  // the driver's word: bit 0 left, bit 1 right, bit 2 middle
} input;

// A key goes in with the word the BIOS gives it under the shift key held, so that Shift-F3 is
// not F3 nor Ctrl-Enter Enter; a combination the BIOS stores nothing for is dropped.
void key(const char* name, KeyShift shift) {
  for (const NamedKey& named : named_keys) {
    if (std::strcmp(name, named.name) != 0) continue;
    uint16_t word = bios_key_word(named.key, shift, false);
    if (word != 0) keyboard_buffer_push(uint8_t(word >> 8), uint8_t(word));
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
