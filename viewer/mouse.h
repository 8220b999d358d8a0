// The thin wrapper over the mouse driver (INT 33h) through two register records kept for the
// whole run, and the flag that says whether a mouse was found at start-up.
#pragma once
#include <cstdint>

constexpr uint16_t mouse_show_pointer = 1;
constexpr uint16_t mouse_hide_pointer = 2;
constexpr uint16_t mouse_axis_horizontal = 1;
constexpr uint16_t mouse_axis_vertical = 2;
constexpr uint16_t button_left = 1;
constexpr uint16_t button_right = 2;

extern uint8_t mouse_present;

uint16_t mouse_reset();                         // the button count, 0 without a mouse
void mouse_call(uint16_t function);             // 1 shows the pointer, 2 hides it
uint16_t mouse_status(int16_t& x, int16_t& y);  // the button word
void mouse_set_range(uint16_t kind, int16_t minimum, int16_t maximum);
