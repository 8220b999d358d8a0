// The 16-byte header that begins every sound file: signature, format byte, rate code, six
// reserved zero bytes. The recorder writes it, the player and the load command read it.
#pragma once
#include <cstdint>

constexpr uint8_t sound_signature[8] = {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA};
constexpr uint8_t sound_format_8bit = 8;
constexpr uint32_t sound_header_bytes = 16;

struct SoundHeader {
  uint8_t signature[8];
  uint8_t format;
  uint8_t rate;
  uint8_t reserved[6];
};
static_assert(sizeof(SoundHeader) == sound_header_bytes);

// The header a recording at `rate_code` (1..255) carries.
constexpr SoundHeader make_sound_header(uint8_t rate_code) {
  return {{0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA}, sound_format_8bit, rate_code, {0, 0, 0, 0, 0, 0}};
}

// True when the first 8 of `bytes` are the signature.
constexpr bool has_sound_signature(const uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) {
    if (bytes[i] != sound_signature[i]) return false;
  }
  return true;
}
