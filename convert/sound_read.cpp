/*
 * Tells a sound file with a header from raw samples, then hands out samples in blocks. Telling
 * them apart takes reading the first bytes; in a raw file these are samples already, so
 * read_samples gives them out before it reads on.
 */
#include "convert/sound_read.h"

#include <algorithm>
#include <cstring>
#include <string>

Status open_sound_input(InputFile& input, SoundInput& sound) {
  sound = {};
  // Only the pointer is kept, so `input` must outlive `sound`.
  sound.input = &input;
  Status status = read_input(input, sound.head, sizeof sound.head, sound.head_bytes);
  if (!status.ok) return status;
  sound.has_header = sound.head_bytes >= sizeof sound_signature && has_sound_signature(sound.head);
  if (!sound.has_header) {
    sound.head_samples_left = sound.head_bytes;
    if (input.regular) sound.sample_count = input.size;
    return success();
  }
  if (sound.head_bytes < sound_header_bytes) {
    return failure(input.path + ": header cut short: " + std::to_string(sound.head_bytes) + " of " +
                   std::to_string(sound_header_bytes) + " bytes");
  }
  SoundHeader header;
  std::memcpy(&header, sound.head, sizeof header);
  sound.format = header.format;
  sound.rate_code = header.rate;
  if (input.regular) sound.sample_count = input.size - off_t(sound_header_bytes);
  return success();
}

Status read_samples(SoundInput& sound, uint8_t* samples, size_t count, size_t& got) {
  const size_t from_head = std::min(count, sound.head_samples_left);
  // What is left lies at the end of the bytes read: with 16 read and 6 left, copying starts at 10.
  std::memcpy(samples, sound.head + sound.head_bytes - sound.head_samples_left, from_head);
  sound.head_samples_left -= from_head;
  size_t rest = 0;
  Status status = read_input(*sound.input, samples + from_head, count - from_head, rest);
  got = from_head + rest;
  return status;
}
