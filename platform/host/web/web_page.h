// The page's side of the web host (web/page.js), called from C++: what the host asks the page
// to do and what it takes from it. Each function is a thin call into the page's script.
#pragma once
#include <cstdint>

// The page's clock, in nanoseconds since it loaded.
uint64_t web_page_now_ns();

// Gives control back to the page for `wait_ms` milliseconds (0: only let it run what waits), or
// less if an input event comes first, or with `until_captured` the microphone's next frames.
void web_page_yield(int wait_ms, bool until_captured);
// Gives control back to the page until an input event comes, however long that takes.
void web_page_wait_for_event();

// Shows 640x480 RGBA pixels on the canvas.
void web_page_present(const uint8_t* rgba);
// The text the screen shows on its status line and on its message box's line, UTF-8, told when
// either changes.
void web_page_show_text(const char* status, const char* message);
// The system pointer over the canvas, shown while the mouse driver's count says visible; with it,
// whether keys wait in the BIOS buffer, which tells the page that the program is back at its
// commands once a prompt's Enter has been taken and the pointer shows.
void web_page_show_pointer(bool visible, bool keys_waiting);

// One input event taken by the page, oldest first.
struct WebEvent {
  enum Kind : int32_t { none, key, text, pointer_move, button_down, button_up, console_break } kind;
  int32_t x, y;    // the screen pixel under the pointer (pointer and button events)
  int32_t button;  // the driver's bit: 1 left, 2 right, 4 middle
  int32_t shift;   // key: the KeyShift held with it (none, shift, ctrl, alt)
  char name[32];   // key: the page's key name ("F1", "PageDown"); text: the typed text, UTF-8
};
static_assert(sizeof(WebEvent) == 52, "the page writes the fields at fixed offsets");
// Fills `event` with the oldest waiting event without taking it; kind none when nothing waits.
void web_page_peek_event(WebEvent* event);
void web_page_drop_event();

// Whether the page's sound has started (browsers start it at the first click or key).
bool web_page_sound_running();
// Hands 48 kHz frames to the page's sound output (the page keeps a copy, as floats).
void web_page_play(const int16_t* frames, int count);
// Frames are coming: the page's sound device is to run. And none are: it may rest.
void web_page_sound_wake();
void web_page_sound_rest();
// Whether a key has come since the last call while the output's queue held sound, which the page
// then dropped at once.
bool web_page_take_silenced();

// The microphone, requested on the first read of the sampling input.
enum class WebCapture : int32_t { closed, pending, running, unavailable };
WebCapture web_page_capture_state();
void web_page_capture_open();
void web_page_capture_close();
// Moves up to `capacity` captured 48 kHz frames into `frames`; gives how many.
int web_page_take_capture(int16_t* frames, int capacity);

// The take in progress: the file it is for, and its `length` bytes so far, header first. Told
// before each yield while a take records.
void web_page_take_progress(const char* target_path, const uint8_t* bytes, uint32_t length);
