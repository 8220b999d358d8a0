/*
 * Binds the C++ host to the page's script: the JavaScript bodies come first, and the C++ functions
 * at the end wrap them in the header's types. Pointers arrive in JavaScript as plain byte
 * addresses into the WebAssembly heap, so a body decodes a string or takes a view of a buffer
 * there. The yield and the wait for an event suspend the C++ caller until the page's promise
 * settles; the other calls finish without giving the browser's event loop a turn.
 */
#include "platform/host/web/web_page.h"

#include <emscripten.h>

// Each body runs in the page, where web/page.js has set up `sampler8Page`.

EM_JS(double, page_now_ms, (), { return performance.now(); });

// The await needs a build that can suspend WebAssembly (Asyncify or JSPI); the C++ stack resumes
// here with its locals intact.
EM_ASYNC_JS(void, page_yield, (int wait_ms, int until_captured),
            { await sampler8Page.yieldFor(wait_ms, until_captured != 0); });

EM_ASYNC_JS(void, page_wait_for_event, (), { await sampler8Page.waitForEvent(); });

// A view, not a copy: its 1,228,800 bytes are the caller's own, and a later repaint changes them.
EM_JS(void, page_present, (const uint8_t* rgba),
      { sampler8Page.present(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4)); });

// UTF8ToString makes JavaScript strings, so the caller's buffers need not outlive the call.
EM_JS(void, page_show_text, (const char* status, const char* message),
      { sampler8Page.showText(UTF8ToString(status), UTF8ToString(message)); });

EM_JS(void, page_show_pointer, (int visible, int keys_waiting),
      { sampler8Page.showPointer(visible != 0, keys_waiting != 0); });

// The event's fields at the offsets of WebEvent: kind, x, y, button, shift, then the name's bytes.
EM_JS(void, page_peek_event, (WebEvent * event), {
  const waiting = sampler8Page.peekEvent();
  HEAP32[event >> 2] = waiting ? waiting.kind : 0;
  if (!waiting) return;
  HEAP32[(event >> 2) + 1] = waiting.x;
  HEAP32[(event >> 2) + 2] = waiting.y;
  HEAP32[(event >> 2) + 3] = waiting.button;
  HEAP32[(event >> 2) + 4] = waiting.shift;
  stringToUTF8(waiting.name, event + 20, 32);
});

EM_JS(void, page_drop_event, (), { sampler8Page.dropEvent(); });

EM_JS(int, page_sound_running, (), { return sampler8Page.soundRunning() ? 1 : 0; });

// As the audio thread plays them, so that it only copies them.
EM_JS(void, page_play, (const int16_t* frames, int count), {
  const samples = new Float32Array(count);
  for (let i = 0; i < count; ++i) samples[i] = HEAP16[(frames >> 1) + i] / 32768;
  sampler8Page.play(samples);
});

EM_JS(void, page_sound_wake, (), { sampler8Page.soundWake(); });

EM_JS(void, page_sound_rest, (), { sampler8Page.soundRest(); });

EM_JS(int, page_take_silenced, (), { return sampler8Page.takeSilenced() ? 1 : 0; });

EM_JS(int, page_capture_state, (), { return sampler8Page.captureState(); });

EM_JS(void, page_capture_open, (), { sampler8Page.captureOpen(); });

EM_JS(void, page_capture_close, (), { sampler8Page.captureClose(); });

// HEAP16 counts 16-bit elements, hence the halved address: a buffer at byte 4096 starts at index
// 2048. What the page writes into the view lands directly in `frames`.
EM_JS(int, page_take_capture, (int16_t * frames, int capacity),
      { return sampler8Page.takeCapture(HEAP16.subarray(frames >> 1, (frames >> 1) + capacity)); });

// `bytes` goes over as a bare address, not a view.
EM_JS(void, page_take_progress, (const char* target_path, const uint8_t* bytes, uint32_t length),
      { sampler8Page.takeProgress(UTF8ToString(target_path), bytes, length); });

// Milliseconds with a fraction become whole nanoseconds: 12.5 gives 12,500,000.
uint64_t web_page_now_ns() { return uint64_t(page_now_ms() * 1e6); }
void web_page_yield(int wait_ms, bool until_captured) { page_yield(wait_ms, until_captured); }
void web_page_wait_for_event() { page_wait_for_event(); }
void web_page_present(const uint8_t* rgba) { page_present(rgba); }
void web_page_show_text(const char* status, const char* message) { page_show_text(status, message); }
void web_page_show_pointer(bool visible, bool keys_waiting) { page_show_pointer(visible, keys_waiting); }
void web_page_peek_event(WebEvent* event) { page_peek_event(event); }
void web_page_drop_event() { page_drop_event(); }
bool web_page_sound_running() { return page_sound_running() != 0; }
void web_page_play(const int16_t* frames, int count) { page_play(frames, count); }
void web_page_sound_wake() { page_sound_wake(); }
void web_page_sound_rest() { page_sound_rest(); }
bool web_page_take_silenced() { return page_take_silenced() != 0; }
// The cast checks nothing, so the page's numbers must keep the enum's order: 0 closed, 1 pending,
// 2 running, 3 unavailable.
WebCapture web_page_capture_state() { return WebCapture(page_capture_state()); }
void web_page_capture_open() { page_capture_open(); }
void web_page_capture_close() { page_capture_close(); }
int web_page_take_capture(int16_t* frames, int capacity) { return page_take_capture(frames, capacity); }
void web_page_take_progress(const char* target_path, const uint8_t* bytes, uint32_t length) {
  page_take_progress(target_path, bytes, length);
}
