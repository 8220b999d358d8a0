// Turns the mouse and the keyboard into one command code, moving the marks on the way.
#pragma once
#include <cstdint>

constexpr int16_t trace_area_end_y = 300;  // a press above this sets a mark
constexpr int16_t menu_band_end_y = 350;   // a left click between the two picks x / 90
constexpr int16_t menu_item_width = 90;

// Shows the pointer and the status line, lets the buttons move the marks, and gives a menu
// item 0..7 or a key code (an extended key's scan code).
int16_t get_command(uint32_t& left_mark, uint32_t& right_mark);
