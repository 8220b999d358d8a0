#include "platform/host/desktop/desktop_input.h"

#include <SDL.h>

#include <iterator>

#include "platform/dos_console.h"
#include "platform/host/desktop/desktop_video.h"
#include "platform/host/desktop/desktop_x11_events.h"
#include "platform/mouse_driver.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/scan_codes.h"

namespace {

constexpr uint8_t character_backspace = 8;
constexpr uint8_t character_tab = 9;
constexpr uint8_t character_enter = 13;
constexpr uint8_t character_escape = 27;

// Keys the BIOS stores as character 0 and a scan code.
struct ExtendedKey {
  SDL_Keycode key;
  uint8_t scan_code;
};
constexpr ExtendedKey extended_keys[] = {
    {SDLK_F1, scan_f1},          {SDLK_F2, scan_f1 + 1},     {SDLK_F3, scan_f1 + 2},
    {SDLK_F4, scan_f1 + 3},      {SDLK_F5, scan_f1 + 4},     {SDLK_F6, scan_f1 + 5},
    {SDLK_F7, scan_f1 + 6},      {SDLK_F8, scan_f1 + 7},     {SDLK_F9, scan_f1 + 8},
    {SDLK_F10, scan_f1 + 9},     {SDLK_HOME, scan_home},     {SDLK_UP, scan_up},
    {SDLK_PAGEUP, scan_page_up}, {SDLK_LEFT, scan_left},     {SDLK_RIGHT, scan_right},
    {SDLK_END, scan_end},        {SDLK_DOWN, scan_down},     {SDLK_PAGEDOWN, scan_page_down},
    {SDLK_INSERT, scan_insert},  {SDLK_DELETE, scan_delete},
};
// The keypad's cursor block while Num Lock is off; with it on, the digits come as text.
constexpr ExtendedKey keypad_keys[] = {
    {SDLK_KP_7, scan_home},   {SDLK_KP_8, scan_up},          {SDLK_KP_9, scan_page_up}, {SDLK_KP_4, scan_left},
    {SDLK_KP_6, scan_right},  {SDLK_KP_1, scan_end},         {SDLK_KP_2, scan_down},    {SDLK_KP_3, scan_page_down},
    {SDLK_KP_0, scan_insert}, {SDLK_KP_PERIOD, scan_delete},
};

struct DesktopInput {
  uint16_t buttons;  // the driver's word: bit 0 left, bit 1 right, bit 2 middle
} input;

KeyShift shift_of(uint16_t mod) {
  if (mod & KMOD_ALT) return KeyShift::alt;
  if (mod & KMOD_CTRL) return KeyShift::ctrl;
  if (mod & KMOD_SHIFT) return KeyShift::shift;
  return KeyShift::none;
}

// An extended key goes in with the code the BIOS gives it under the shift keys held, so that
// Shift-F3 is not F3; a combination the BIOS stores nothing for is taken and dropped.
bool push_extended(const ExtendedKey* keys, size_t count, SDL_Keycode key, uint16_t mod) {
  for (size_t i = 0; i < count; ++i) {
    if (keys[i].key == key) {
      uint8_t scan_code = scan_code_with_shift(keys[i].scan_code, shift_of(mod));
      if (scan_code != 0) keyboard_buffer_push(scan_code, 0);
      return true;
    }
  }
  return false;
}

// Keys that give no text: line control, the extended keys and the control characters.
void key_down(const SDL_KeyboardEvent& event) {
  SDL_Keycode key = event.keysym.sym;
  uint16_t mod = event.keysym.mod;
  bool ctrl = mod & KMOD_CTRL;
  bool alt = mod & KMOD_ALT;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) {
        if (!event.repeat) desktop_video_toggle_fullscreen();
      } else {
        keyboard_buffer_push(scan_enter, character_enter);
      }
      return;
    case SDLK_BACKSPACE:
      keyboard_buffer_push(scan_backspace, character_backspace);
      return;
    case SDLK_ESCAPE:
      keyboard_buffer_push(scan_esc, character_escape);
      return;
    case SDLK_TAB:
      keyboard_buffer_push(scan_tab, character_tab);
      return;
    case SDLK_PAUSE:
    case SDLK_CANCEL:
      if (ctrl) console_break();
      return;
    default:
      break;
  }
  if (push_extended(extended_keys, std::size(extended_keys), key, mod)) return;
  if (!(mod & KMOD_NUM) && push_extended(keypad_keys, std::size(keypad_keys), key, mod)) return;
  // Ctrl with a letter is its control character; AltGr (seen as Alt or Mode) types text instead.
  if (ctrl && !alt && !(mod & KMOD_MODE) && key >= SDLK_a && key <= SDLK_z) {
    if (key == SDLK_c) {
      console_break();
      return;
    }
    uint8_t character = uint8_t(key - SDLK_a + 1);
    keyboard_buffer_push(scan_code_of_character(character), character);
  }
}

// Typed text as the layout gives it; bytes beyond ASCII go in one by one, so a UTF-8 file name
// typed at a prompt names the same file on the host.
void text_input(const char* text) {
  for (const char* at = text; *at; ++at) desktop_input_type_character(uint8_t(*at));
}

uint16_t button_bit(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

void move_pointer(int window_x, int window_y) {
  ScreenPixel pixel = desktop_video_screen_pixel(window_x, window_y);
  mouse_driver_move(pixel.x, pixel.y);
}

void handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      key_down(event.key);
      break;
    case SDL_TEXTINPUT:
      text_input(event.text.text);
      break;
    case SDL_MOUSEMOTION:
      move_pointer(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      move_pointer(event.button.x, event.button.y);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        input.buttons |= button_bit(event.button.button);
      } else {
        input.buttons &= uint16_t(~button_bit(event.button.button));
      }
      mouse_driver_set_buttons(input.buttons);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) console_break();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        desktop_video_invalidate();
      }
      break;
    case SDL_QUIT:
      console_break();
      break;
    default:
      break;
  }
}

}  // namespace

bool desktop_input_type_character(uint8_t character) {
  return keyboard_buffer_push(character < 0x80 ? scan_code_of_character(character) : 0, character);
}

void desktop_input_pump(uint64_t now_ns) {
  if (desktop_x11_events_pump_due(now_ns)) SDL_PumpEvents();
  uint16_t pressed_in_batch = 0;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (event.type == SDL_MOUSEBUTTONUP && (pressed_in_batch & button_bit(event.button.button))) return;
    SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (event.type == SDL_MOUSEBUTTONDOWN) pressed_in_batch |= button_bit(event.button.button);
    handle(event);
  }
}
