// The desktop host's sound: the printer-port converter played through the sound card and the
// sampling input fed from the capture device. Without audio the program runs on silently.
#pragma once
#include <cstdint>

// `smooth`: the converter's steps go through the reconstruction filter, not as they are.
void desktop_audio_open(bool smooth);
// Moves sound out and in up to virtual time `now_ticks`, which runs `ahead_ns` before the wall.
void desktop_audio_slice(uint64_t now_ticks, int64_t ahead_ns);
// The sound goes to a PulseAudio (or PipeWire) server by its own stream, not through SDL.
bool desktop_audio_through_server();
// How far ahead of the wall a sound is rendered while it plays: what the output lets be queued.
struct AudioLead {
  uint64_t low_ns, high_ns;
};
AudioLead desktop_audio_play_lead();
// A key came while a sound is heard (the sound driver runs, or its last frames are still queued):
// what is queued and not yet heard is dropped, which is the key having come when the sound heard
// so far ends. False when nothing can be dropped.
bool desktop_audio_drop_unheard();
// Nothing to move until the converter is written or the input read: the host may block.
bool desktop_audio_at_rest();
void desktop_audio_close();
