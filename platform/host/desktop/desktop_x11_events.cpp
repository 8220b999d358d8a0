#include "platform/host/desktop/desktop_x11_events.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// SDL also does timed work in its pump (focus changes it holds back, an input method's text,
// keeping the screen saver away): pumped at least this often whatever X says.
constexpr uint64_t pump_interval_limit_ns = 100'000'000;

struct DesktopX11Events {
  Display* display;  // null when the window is on no X11 display
  uint64_t last_pump_ns;
} events;

}  // namespace

void desktop_x11_events_watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  events.display =
      SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.display : nullptr;
}

bool desktop_x11_events_pump_due(uint64_t now_ns) {
  // Reading also takes what the connection's own queue holds: events that came in while a
  // reply was awaited are read from the socket already, and would not show there.
  bool due = !events.display || now_ns - events.last_pump_ns >= pump_interval_limit_ns ||
             XEventsQueued(events.display, QueuedAfterReading) > 0;
  if (due) events.last_pump_ns = now_ns;
  return due;
}
