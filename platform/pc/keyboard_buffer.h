// The BIOS keyboard buffer as the keyboard interrupt fills it: words of scan code (high) and
// character (low), a ring of 16 words of which 15 hold keys. Models no shift states or scan sets.
#pragma once
#include <cstdint>

// Stores one keystroke; false when the buffer is full and the key is dropped, as the BIOS does.
bool keyboard_buffer_push(uint8_t scan_code, uint8_t character);

// Takes the oldest keystroke; false when none waits.
bool keyboard_buffer_pop(uint16_t& key_word);

bool keyboard_buffer_empty();
