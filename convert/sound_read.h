// Reading a sound file: a 16-byte header (signature, format byte, rate code) and unsigned 8-bit
// samples after it, or, without the signature, raw samples from the first byte on. Only the
// header is read at the start; the samples follow a block at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "convert/input_file.h"
#include "convert/status.h"
#include "sound/sound_header.h"

// The most samples a recording holds after its header, and the most the program loads.
constexpr uint32_t recording_max_samples = 255968;
constexpr uint32_t load_max_samples = 255984;

struct SoundInput {
  InputFile* input = nullptr;
  bool has_header = false;
  uint8_t format = 0;                  // the header's format byte; only 8 plays
  uint8_t rate_code = 0;               // the header's rate byte as stored, 0..255
  int64_t sample_count = -1;           // known for a regular file, -1 for a stream
  uint8_t head[sound_header_bytes]{};  // the first bytes, already read
  size_t head_bytes = 0;               // how many of them there are
  size_t head_samples_left = 0;        // of those, samples not yet handed out (raw files)
};

Status open_sound_input(InputFile& input, SoundInput& sound);
// Up to `count` samples, fewer only at the end of the input; `got` tells how many.
Status read_samples(SoundInput& sound, uint8_t* samples, size_t count, size_t& got);
