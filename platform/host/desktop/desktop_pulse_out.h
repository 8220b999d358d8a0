// The desktop's sound output through a PulseAudio server (PipeWire serves the same protocol): a
// connection kept for the program's life, and a playback stream only while a sound is heard, so
// that the server and its sink rest with the program. Models no device choice or volume.
#pragma once
#include <cstddef>
#include <cstdint>

// Connects to the user's server, never starting one. `silent`: a server is there but did not
// answer in time (stopped), which any other way to it would wait on too.
enum class PulseServer { answered, none, silent };
PulseServer pulse_out_connect();
// Queues 48 kHz mono frames behind those already queued, opening the stream for the first; the
// server is handed them as it asks.
void pulse_out_write(const int16_t* frames, size_t count);
// Closes the stream at once with every frame it holds, the server's and those it has yet to ask
// for: the next sound goes to a stream of its own, which a sink that renders far ahead plays from
// its start, where it may lose frames written to a stream after a flush.
void pulse_out_cut();
// Lets what is queued play out, then closes the stream: called at every slice of a rest.
void pulse_out_wind_down();
bool pulse_out_stream_open();
void pulse_out_disconnect();
