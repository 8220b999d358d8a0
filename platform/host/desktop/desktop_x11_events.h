// Whether the X display has anything for SDL's event pump. With no event to take, the pump still
// costs a tenth of the program's CPU while it plays; one read of the connection tells first.
// Models X11 only; other drivers are always pumped.
#pragma once
#include <cstdint>

// SDL's pump has something to do at `now_ns`: an X event read or waiting to be, no X11 display to
// ask, or a pump not made for long enough that SDL's own timed work is due.
bool desktop_x11_events_pump_due(uint64_t now_ns);
