#include "platform/host/desktop/desktop_input.h"

#include <SDL.h>

#include "platform/dos/dos_console.h"
#include "platform/dos/mouse_driver.h"
#include "platform/host/desktop/desktop_file_open.h"
#include "platform/host/desktop/desktop_video.h"
#include "platform/host/desktop/desktop_x11_events.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/scan_codes.h"

namespace {

constexpr uint8_t character_break = 3;  // Ctrl-C, which the console takes as its break

// The PC keyboard's key for each of SDL's keys that type no text. Those that do are found by
// their unshifted character, on the key that types it on a US keyboard.
struct PcKey {
  SDL_Keycode sdl_key;
  uint16_t key;
};
constexpr PcKey pc_keys[] = {
    {SDLK_ESCAPE, scan_esc},
    {SDLK_BACKSPACE, scan_backspace},
    {SDLK_TAB, scan_tab},
    {SDLK_RETURN, scan_enter},
    {SDLK_F1, scan_f1},
    {SDLK_F2, scan_f1 + 1},
    {SDLK_F3, scan_f1 + 2},
    {SDLK_F4, scan_f1 + 3},
    {SDLK_F5, scan_f1 + 4},
    {SDLK_F6, scan_f1 + 5},
    {SDLK_F7, scan_f1 + 6},
    {SDLK_F8, scan_f1 + 7},
    {SDLK_F9, scan_f1 + 8},
    {SDLK_F10, scan_f1 + 9},
    {SDLK_KP_MULTIPLY, 0x37},
    {SDLK_KP_7, scan_home},
    {SDLK_KP_8, scan_up},
    {SDLK_KP_9, scan_page_up},
    {SDLK_KP_MINUS, 0x4A},
    {SDLK_KP_4, scan_left},
    {SDLK_KP_5, 0x4C},
    {SDLK_KP_6, scan_right},
    {SDLK_KP_PLUS, 0x4E},
    {SDLK_KP_1, scan_end},
    {SDLK_KP_2, scan_down},
    {SDLK_KP_3, scan_page_down},
    {SDLK_KP_0, scan_insert},
    {SDLK_KP_PERIOD, scan_delete},
    {SDLK_KP_ENTER, grey_key | scan_enter},
    {SDLK_KP_DIVIDE, grey_key | 0x35},
    {SDLK_PRINTSCREEN, grey_key | 0x37},
    {SDLK_HOME, grey_key | scan_home},
    {SDLK_UP, grey_key | scan_up},
    {SDLK_PAGEUP, grey_key | scan_page_up},
    {SDLK_LEFT, grey_key | scan_left},
    {SDLK_RIGHT, grey_key | scan_right},
    {SDLK_END, grey_key | scan_end},
    {SDLK_DOWN, grey_key | scan_down},
    {SDLK_PAGEDOWN, grey_key | scan_page_down},
    {SDLK_INSERT, grey_key | scan_insert},
    {SDLK_DELETE, grey_key | scan_delete},
};

struct DesktopInput {
  uint16_t buttons;       // the driver's word: bit 0 left, bit 1 right, bit 2 middle
  bool key_text_dropped;  // the key held last gave its word: the text SDL makes of it is not typed
} input;

bool types_text(SDL_Keycode sdl_key) { return sdl_key >= ' ' && sdl_key <= '~'; }

// The key on the PC keyboard, or 0 for one it lacks (F11, the Windows keys, letters beyond ASCII).
uint16_t pc_key_of(SDL_Keycode sdl_key) {
  if (types_text(sdl_key)) return scan_code_of_character(uint8_t(sdl_key));
  for (const PcKey& key : pc_keys) {
    if (key.sdl_key == sdl_key) return key.key;
  }
  return 0;
}

KeyShift shift_of(uint16_t mod) {
  if (mod & KMOD_ALT) return KeyShift::alt;
  if (mod & KMOD_CTRL) return KeyShift::ctrl;
  if (mod & KMOD_SHIFT) return KeyShift::shift;
  return KeyShift::none;
}

// A key that types text is left to the text the layout makes of it when it is alone or with
// Shift, and with the right Alt (or Mode), which layouts take as AltGr.
bool typed_as_text(SDL_Keycode sdl_key, uint16_t mod) {
  return types_text(sdl_key) && (!(mod & (KMOD_CTRL | KMOD_ALT)) || (mod & (KMOD_RALT | KMOD_MODE)));
}

// Every other key goes in with the word the BIOS gives it under the shift keys held (Shift-F3 is
// not F3, Ctrl-2 gives 0 and then 3), or goes nowhere where the BIOS stores nothing.
void key_down(const SDL_KeyboardEvent& event) {
  SDL_Keycode sdl_key = event.keysym.sym;
  uint16_t mod = event.keysym.mod;
  input.key_text_dropped = false;
  if ((sdl_key == SDLK_RETURN || sdl_key == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
    if (!event.repeat) desktop_video_toggle_fullscreen();
    return;
  }
  if (sdl_key == SDLK_PAUSE || sdl_key == SDLK_CANCEL) {
    if (mod & KMOD_CTRL) console_break();
    return;
  }
  uint16_t key = pc_key_of(sdl_key);
  if (key == 0 || typed_as_text(sdl_key, mod)) return;
  input.key_text_dropped = true;
  uint16_t word = bios_key_word(key, shift_of(mod), mod & KMOD_NUM);
  if (uint8_t(word) == character_break) {
    console_break();
  } else if (word != 0) {
    keyboard_buffer_push(uint8_t(word >> 8), uint8_t(word));
  }
}

// Typed text as the layout gives it; bytes beyond ASCII go in one by one, so a UTF-8 file name
// typed at a prompt names the same file on the host.
void text_input(const char* text) {
  if (input.key_text_dropped) {
    input.key_text_dropped = false;
    return;
  }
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
    case SDL_KEYUP:
      input.key_text_dropped = false;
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
    case SDL_DROPBEGIN:
      desktop_file_open_drop_begins();
      break;
    case SDL_DROPFILE:
      desktop_file_open_dropped(event.drop.file);
      SDL_free(event.drop.file);
      break;
    case SDL_DROPTEXT:
      SDL_free(event.drop.file);
      break;
    default:
      break;
  }
}

}  // namespace

bool desktop_input_type_character(uint8_t character) {
  return keyboard_buffer_push(character < 0x80 ? scan_code_of_character(character) : 0, character);
}

void desktop_input_pump(uint64_t now_ns, uint32_t delay_ms) {
  if (desktop_x11_events_pump_due(now_ns)) SDL_PumpEvents();
  uint16_t pressed_in_batch = 0;
  uint32_t now_ms = SDL_GetTicks();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (!SDL_TICKS_PASSED(now_ms, event.common.timestamp + delay_ms)) return;
    if (event.type == SDL_MOUSEBUTTONUP && (pressed_in_batch & button_bit(event.button.button))) return;
    SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (event.type == SDL_MOUSEBUTTONDOWN) pressed_in_batch |= button_bit(event.button.button);
    handle(event);
  }
}
