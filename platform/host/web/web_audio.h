// The web host's sound: the printer-port converter played through the page's Web Audio output,
// and the sampling input fed from the microphone. Until the page's sound has started (browsers
// start it at the first click or key), the converter is not heard. The output rests (the page
// suspends its sound) from a fifth of a second after the last sound until the converter's next
// write.
#pragma once
#include <cstdint>

// Moves sound out and in up to virtual time `now_ticks`; frames are kept for the next flush.
void web_audio_slice(uint64_t now_ticks);
// Hands the frames kept so far to the page; done before the host gives the page control.
void web_audio_flush();
// A key came while the page's queue held sound, which the page has dropped: what a play renders
// until the next slice (by when it has seen the key) is dropped too, and the output then starts
// silent from the converter's level, as after a rest.
void web_audio_silence();
// Whether sound goes to the page (the output does not rest).
bool web_audio_sounding();
// Whether the output rests and the microphone is closed: nothing to move until the next write.
bool web_audio_at_rest();
void web_audio_close();

// Moves what the microphone has taken in up to virtual time `now_ticks` to the sampler.
void web_audio_in_slice(uint64_t now_ticks);
// Whether the machine is to wait for the microphone's next frames before it runs on: the reads
// at `now_ticks` would take frames later than the page hands them over.
bool web_audio_in_waits_for_frames(uint64_t now_ticks);
void web_audio_in_close();
// Whether the microphone is open: a recording reads the input.
bool web_audio_in_open();
