// The scripted host of the tests: runs the virtual clock as fast as it can, fires the input a
// test has scheduled at chosen virtual times, and lets the test read the screen afterwards.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"

constexpr uint64_t ms(uint64_t milliseconds) { return milliseconds * ticks_per_ms; }

// The default machine, but drawing takes no time: a script need not wait out each redraw before
// it types, and what it checks does not hang on how long a redraw takes.
MachineConfig script_default_config();

// A fresh machine with no input scheduled, a mouse fitted, a display and a 25-row console; the
// bus's shortcuts on unless SAMPLER8_BUS_SHORTCUTS=off.
void script_start(const MachineConfig& config = script_default_config());

void script_mouse_fitted(bool fitted);
void script_display_available(bool available);
void script_console_rows(uint16_t rows);

// Input, each at virtual time `at` (fired at the first slice at or after it).
void script_key(uint64_t at, uint8_t scan_code, uint8_t character);
void script_extended_key(uint64_t at, uint8_t scan_code);
// One key per character, 1 ms apart, "\r" for Enter; gives the time after the last one.
uint64_t script_typing(uint64_t at, const char* text);
void script_mouse(uint64_t at, int x, int y, uint16_t buttons);
void script_end_of_input(uint64_t at);
void script_break(uint64_t at);

// A run still going at this virtual time is a hung test: it is ended with a message.
void script_deadline(uint64_t at);

// The screen as the desktop would show it, 8-bit RGB; false if the file cannot be written.
bool script_write_screen_png(const char* path);
