// Reading a sound file: a 16-byte header (signature, format byte, rate code) and unsigned 8-bit
// samples after it, or, without the signature, raw samples from the first byte on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/status.h"

// The most samples a recording holds after its header, and the most the program loads.
constexpr uint32_t recording_max_samples = 255968;
constexpr uint32_t load_max_samples = 255984;

struct SoundFile {
  bool has_header = false;
  uint8_t format = 0;     // the header's format byte; only 8 plays
  uint8_t rate_code = 0;  // the header's rate byte as stored, 0..255
  std::vector<uint8_t> samples;
};

Status read_sound_file(const std::string& path, SoundFile& sound);
