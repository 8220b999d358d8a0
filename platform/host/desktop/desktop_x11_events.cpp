#include "platform/host/desktop/desktop_x11_events.h"

#include <X11/Xlib.h>

#include "platform/host/desktop/desktop_x11_errors.h"

namespace {

// SDL also does timed work in its pump (focus changes it holds back, an input method's text,
// keeping the screen saver away): pumped at least this often whatever X says.
constexpr uint64_t pump_interval_limit_ns = 100'000'000;

uint64_t last_pump_ns;

}  // namespace

bool desktop_x11_events_pump_due(uint64_t now_ns) {
  // Reading also takes what the connection's own queue holds: events that came in while a
  // reply was awaited are read from the socket already, and would not show there.
  Display* display = desktop_x11_display();
  bool due =
      !display || now_ns - last_pump_ns >= pump_interval_limit_ns || XEventsQueued(display, QueuedAfterReading) > 0;
  if (due) last_pump_ns = now_ns;
  return due;
}
