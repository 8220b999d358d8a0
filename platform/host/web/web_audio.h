// The web host's sound: the printer-port converter played through the page's Web Audio output,
// and the sampling input fed from the microphone. Until the page's sound has started (browsers
// start it at the first click or key), the converter is not heard.
#pragma once
#include <cstdint>

// Moves sound out and in up to virtual time `now_ticks`; frames are kept for the next flush.
void web_audio_slice(uint64_t now_ticks);
// Hands the frames kept so far to the page; done before the host gives the page control.
void web_audio_flush();
void web_audio_close();

// Moves what the microphone has taken in up to virtual time `now_ticks` to the sampler.
void web_audio_in_slice(uint64_t now_ticks);
void web_audio_in_close();
// Whether the microphone is open: a recording reads the input.
bool web_audio_in_open();
