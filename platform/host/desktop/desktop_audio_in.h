// The desktop's sampling input: the capture device, opened on the first read of the input and
// closed again once the reads stop. Without a capture device the input reads as unconnected.
#pragma once
#include <cstdint>

// Moves what the capture device has taken in up to virtual time `now_ticks` to the sampler.
void desktop_audio_in_slice(uint64_t now_ticks);
void desktop_audio_in_close();
// The capture device is not taking anything in.
bool desktop_audio_in_at_rest();
// No capture device could be opened: what is recorded is silence.
bool desktop_audio_in_missing();
