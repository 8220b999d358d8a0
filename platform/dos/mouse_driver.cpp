/*
 * Holds the state of one emulated pointer, fed by the host's side and read by the program through
 * mouse_interrupt. The host's moves and the program's limits go through the same clamp, so the
 * position stays inside the current limits. Install the device after mouse_driver_reset, which
 * marks it as absent.
 */
#include "platform/dos/mouse_driver.h"

#include "platform/pc/machine.h"

namespace {

constexpr uint16_t button_count = 3;

struct MouseDriver {
  bool present;
  int16_t x, y;
  uint16_t buttons;
  int16_t min_x, max_x, min_y, max_y;
  int16_t show_count;  // the pointer shows while this is 0; reset makes it -1
} mouse;

int16_t clamp(int value, int16_t low, int16_t high) { return int16_t(value < low ? low : value > high ? high : value); }

void set_limits(int16_t& low, int16_t& high, uint16_t a, uint16_t b) {
  // The limits may come in either order; sorting them keeps low at or below high, as clamp needs.
  int16_t first = int16_t(a), second = int16_t(b);
  low = first < second ? first : second;
  high = first < second ? second : first;
}

}  // namespace

void mouse_driver_reset() { mouse = {false, 320, 240, 0, 0, 639, 0, 479, -1}; }

void mouse_driver_install(bool present) { mouse.present = present; }

void mouse_driver_move(int x, int y) {
  mouse.x = clamp(x, mouse.min_x, mouse.max_x);
  mouse.y = clamp(y, mouse.min_y, mouse.max_y);
}

void mouse_driver_set_buttons(uint16_t buttons) { mouse.buttons = buttons; }

MousePointer mouse_driver_pointer() { return {mouse.present && mouse.show_count == 0, mouse.x, mouse.y}; }

void mouse_interrupt(const MouseRegisters& in, MouseRegisters& out) {
  out = in;
  machine_spend_polling(machine.costs.mouse_call_ticks);
  if (!mouse.present) {
    if (in.ax == 0) out.ax = 0;  // no driver: the reset finds no mouse
    return;
  }
  switch (in.ax) {
    case 0:  // reset: pointer hidden and centred, limits at the whole screen
      mouse_driver_reset();
      // The reset marks the device absent, so its presence is restored.
      mouse.present = true;
      out.ax = 0xFFFF;
      out.bx = button_count;
      break;
    case 1:
      // Hides nest: after a reset and one hide the count is -2, so two shows are needed. Extra
      // shows stop at 0.
      if (mouse.show_count < 0) ++mouse.show_count;
      break;
    case 2:
      --mouse.show_count;
      break;
    case 3:
      out.bx = mouse.buttons;
      out.cx = uint16_t(mouse.x);
      out.dx = uint16_t(mouse.y);
      break;
    case 7:
      set_limits(mouse.min_x, mouse.max_x, in.cx, in.dx);
      // Brings the pointer inside the new limits at once.
      mouse_driver_move(mouse.x, mouse.y);
      break;
    case 8:
      set_limits(mouse.min_y, mouse.max_y, in.cx, in.dx);
      mouse_driver_move(mouse.x, mouse.y);
      break;
    default:
      break;
  }
}
