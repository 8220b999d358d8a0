// The mouse driver behind software interrupt 0x33: functions 0 (reset), 1 (show), 2 (hide),
// 3 (position and buttons), 7 and 8 (limits). Models no mickeys, speed or event handlers.
#pragma once
#include <cstdint>

struct MouseRegisters {
  uint16_t ax, bx, cx, dx;
};

// One INT 33h call, at its cost in time.
void mouse_interrupt(const MouseRegisters& in, MouseRegisters& out);

// The host's side: whether a pointing device is fitted, where it points and what is held.
// Positions are clamped to the limits of functions 7 and 8.
void mouse_driver_install(bool present);
void mouse_driver_move(int x, int y);
void mouse_driver_set_buttons(uint16_t buttons);  // bit 0 left, bit 1 right, bit 2 middle

struct MousePointer {
  bool visible;
  int16_t x, y;
};
MousePointer mouse_driver_pointer();

// No device fitted, pointer hidden, limits at the whole screen.
void mouse_driver_reset();
