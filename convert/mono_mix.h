// Channels mixed to one signal in -1..1, their average, a block of interleaved frames at a time:
// 16-bit values in steps of 1/32768, which gives the very values libsndfile's conversion to float
// would, and floats as they are. Shared by the converter and the browser page.
#pragma once
#include <cstddef>

void mix_to_mono(const short* values, size_t channels, size_t frames, float* mono);
void mix_to_mono(const float* values, size_t channels, size_t frames, float* mono);
// The unsigned bytes of 8-bit PCM, `count` of them at the start of `values`, widened in place to
// the 16-bit values libsndfile gives for them.
void widen_unsigned_bytes(short* values, size_t count);
