// The desktop host's input: window events into the emulated PC. Keys go into the BIOS keyboard
// buffer as the keyboard interrupt would store them, the pointer and buttons into the mouse
// driver, and Ctrl-C, Ctrl-Break and closing the window become the console's break. Alt+Enter
// is the host's own (fullscreen) and never reaches the buffer. Models no shift-state flags.
#pragma once
#include <cstdint>

// Takes every window event that waits at wall time `now_ns` and came at least `delay_ms` ago. A
// button released in the same batch as its press is held back to the next call, so the program's
// poll sees even the shortest click.
void desktop_input_pump(uint64_t now_ns, uint32_t delay_ms);

// Stores one typed byte as the keyboard would: an ASCII character with its key's scan code, a
// byte beyond ASCII with none. False when the buffer is full and the byte was not stored.
bool desktop_input_type_character(uint8_t character);
