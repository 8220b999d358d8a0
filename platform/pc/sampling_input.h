// The sampling input: one unsigned byte of the host's input signal per read, at the virtual time
// of the read, on any of the four ports the card can be set to. Models no conversion delay; the
// control port's write (the start signal) is taken and changes nothing.
#pragma once
#include <cstdint>

// The input's level now, 0xFF when nothing is connected (the bus floats high).
uint8_t sampling_input_read();
