// Capture straight from the sound server (PulseAudio, or PipeWire serving its protocol): a record
// stream of 48 kHz mono frames in 200 ms fragments, read from the host's slices, with no thread.
// Models nothing of the device behind the server; does not choose the source (the server's default).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t pulse_in_fragment_frames = 9600;  // 200 ms

// Connects and starts the stream; false when there is no server to reach, it records nothing or
// it has not answered within `answer_limit_us`, and then nothing is left open.
bool desktop_pulse_in_open(uint64_t answer_limit_us);
// The stream is open: not yet closed, nor lost with the server.
bool desktop_pulse_in_connected();
// Up to `most` frames that have come, oldest first; 0 when none has (or the stream has failed).
size_t desktop_pulse_in_read(int16_t* frames, size_t most);
// Waits up to `limit_us` for frames to come; false when none came (or the stream has failed).
bool desktop_pulse_in_wait(uint64_t limit_us);
void desktop_pulse_in_close();
