/*
 * Each call loads a function number into one register record, raises the driver interrupt and
 * reads the answer from the other. Only ax is set every time; cx and dx keep their last values.
 */
#include "viewer/mouse.h"

#include "platform/dos/mouse_driver.h"

uint8_t mouse_present;

namespace {

MouseRegisters registers_sent;
MouseRegisters registers_received;

void call_driver(uint16_t function) {
  registers_sent.ax = function;
  mouse_interrupt(registers_sent, registers_received);
}

}  // namespace

uint16_t mouse_reset() {
  call_driver(0);
  return registers_received.ax == 0 ? 0 : registers_received.bx;
}

void mouse_call(uint16_t function) { call_driver(function); }

uint16_t mouse_status(int16_t& x, int16_t& y) {
  call_driver(3);
  x = int16_t(registers_received.cx);
  y = int16_t(registers_received.dx);
  return registers_received.bx;
}

void mouse_set_range(uint16_t kind, int16_t minimum, int16_t maximum) {
  if (kind != mouse_axis_horizontal && kind != mouse_axis_vertical) return;
  registers_sent.cx = uint16_t(minimum);
  registers_sent.dx = uint16_t(maximum);
  // The limits must be in cx and dx before this: function 7 bounds horizontal movement, 8
  // vertical.
  call_driver(kind == mouse_axis_horizontal ? 7 : 8);
}
