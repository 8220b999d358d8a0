// The desktop host's sound: the printer-port converter played through the sound card and the
// sampling input fed from the capture device. Without audio the program runs on silently.
#pragma once
#include <cstdint>

void desktop_audio_open();
// Moves sound out and in up to virtual time `now_ticks`.
void desktop_audio_slice(uint64_t now_ticks);
void desktop_audio_close();
