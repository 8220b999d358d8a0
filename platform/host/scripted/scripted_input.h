// The signal a test puts on the sampling input: nothing (the port reads 0xFF), a constant, a
// tone, or the bytes of a file, each a function of virtual time alone so that runs repeat.
#pragma once
#include <cstdint>

void script_input_disconnected();
void script_input_constant(uint8_t level);
// centre + amplitude x sin(2 pi frequency t), rounded, from virtual time 0.
void script_input_tone(uint32_t frequency_hz, uint8_t centre, uint8_t amplitude);
// The file's bytes, one every `ticks_per_sample` from virtual time `from`, 0x80 before and after.
// False when the file cannot be read (the input is then left as it was).
bool script_input_file(const char* path, uint64_t from, uint64_t ticks_per_sample);
