// What the emulated PC needs of the world outside it. Three hosts implement these functions and
// one is chosen at link time: the desktop host (SDL2), the web host (a browser page) and the
// scripted host of the tests.
#pragma once
#include <cstdint>

// Graphics mode is being set: open the 640x480 screen. False when no display can be had.
bool host_open_screen();

// Back to the text console the program was started from; gives its number of text rows.
uint16_t host_close_screen();

// Once per slice of virtual time: keep pace with the real world, take its input, show the
// frame if it changed, move sound.
void host_slice(uint64_t now_ticks);

// The program is ending: release what the host holds.
void host_shutdown();

// The sampling input's level at virtual time `at_ticks`: 0..255, centred on 0x80, or -1 when
// nothing is connected (the input port then reads 0xFF).
int host_sampling_input(uint64_t at_ticks);
