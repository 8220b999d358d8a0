// The canonical 44-byte header of an unsigned 8-bit mono PCM WAV, shared by the converter and the
// browser page, so that both write the very same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t wav_header_bytes = 44;

// A chunk's size is even: an odd count of samples is followed by a pad byte.
constexpr int64_t wav_pad_bytes(int64_t samples) { return samples % 2; }

// `samples` is -1 when the length is not known.
void make_wav_header(int rate_hz, int64_t samples, uint8_t (&header)[wav_header_bytes]);
