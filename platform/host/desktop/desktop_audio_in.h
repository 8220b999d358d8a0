// The desktop's sampling input: the capture device, opened on the first read of the input and
// closed again once the reads stop. Without a capture device the input reads as unconnected.
#pragma once
#include <cstdint>

// Moves what the capture device has taken in up to virtual time `now_ticks` to the sampler.
void desktop_audio_in_slice(uint64_t now_ticks);
void desktop_audio_in_close();
// Once after a recording's start held the machine until the capture had sound to give: the host
// takes the time held as its own, with no catching up.
bool desktop_audio_in_take_hold();
// While the capture runs, how far the reads run behind the sound as it came in: input given to
// the program that much later reaches it at the sound of its own moment (0 at rest).
uint32_t desktop_audio_in_behind_ms();
// The capture runs through a sound server's record stream.
bool desktop_audio_in_from_server();
// Through a sound server, waits up to `limit_us` for the stream's next fragment: false when none
// came (or the capture is not the server's), and then the caller sleeps on its own.
bool desktop_audio_in_wait(uint64_t limit_us);
// The capture device is not taking anything in.
bool desktop_audio_in_at_rest();
// No capture device could be opened for this take: what is recorded is silence.
bool desktop_audio_in_missing();
// The sound server went away during the take: from then on it records silence, until the server
// answers again.
bool desktop_audio_in_lost();
