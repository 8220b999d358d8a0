// The program's main routine: start-up, the command loop, and the way out.
#pragma once
#include <cstdint>

// Command codes as the loop dispatches them: menu items and the keys that share their values.
constexpr int16_t command_scroll_left = 0, key_page_up = 0x49;
constexpr int16_t command_play = 1, key_f1 = 0x3B;
constexpr int16_t command_zoom = 2, key_f2 = 0x3C;
constexpr int16_t command_record = 3, key_f3 = 0x3D;
constexpr int16_t command_load = 4, key_f4 = 0x3E;
constexpr int16_t command_quit = 5, key_escape = 0x1B;
constexpr int16_t command_scroll_right = 6, key_page_down = 0x51;

// Runs until quit and gives the exit status: the text rows of the restored mode. Ends the
// program itself with 255 when the sample buffer cannot be had.
int run_sampler();
