// What the desktop host does when the X display fails under it: the server gone, or the window
// destroyed from outside. Xlib would end the program at once; instead the program ends as by a
// break, so a recording under way is saved first. Models X11 only; other drivers keep SDL's ways.
#pragma once
#include <SDL.h>

struct _XDisplay;  // Xlib's Display

// Exit status of a program whose display failed, as of one that could not open its window.
constexpr int display_failed_exit_status = 1;

// Watches the display `window` is on, if it is an X11 one.
void desktop_x11_errors_watch(SDL_Window* window);

// The X11 display this watches; null when the window is on none.
_XDisplay* desktop_x11_display();

// The display failed: nothing that needs it may be called any more.
bool desktop_x11_display_failed();
