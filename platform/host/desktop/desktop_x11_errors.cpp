#include "platform/host/desktop/desktop_x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/dos/dos_console.h"

namespace {

bool display_failed;
Display* watched_display;

// Said once, at the first failure: every later call on the display fails too.
void end_as_by_a_break(const char* what) {
  if (display_failed) return;
  display_failed = true;
  std::fprintf(stderr, "sampler8: %s; a recording under way is saved before the program ends\n", what);
  console_break(display_failed_exit_status);
}

// Quiet: the exit handler below says what happened, once.
int on_io_error(Display*) { return 0; }

// Returning, instead of exiting as Xlib's own does, leaves the display dead but the program
// running; every later request on it fails at once.
void on_io_error_exit(Display* display, void*) {
  char what[128];
  std::snprintf(what, sizeof what, "lost the connection to the display %s", DisplayString(display));
  end_as_by_a_break(what);
}

int on_error(Display* display, XErrorEvent* event) {
  char text[80] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  char what[128];
  std::snprintf(what, sizeof what, "the window failed (%s)", text);
  end_as_by_a_break(what);
  return 0;
}

}  // namespace

void desktop_x11_errors_watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched_display = info.info.x11.display;
  XSetErrorHandler(on_error);
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(info.info.x11.display, on_io_error_exit, nullptr);
}

Display* desktop_x11_display() { return watched_display; }

bool desktop_x11_display_failed() { return display_failed; }
