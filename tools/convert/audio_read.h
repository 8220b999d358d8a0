// Reading any audio file libsndfile decodes (WAV, FLAC, Ogg, AIFF, ...) as one mono signal: the
// channels averaged, values in -1..1.
#pragma once
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/status.h"

struct AudioInput {
  std::string path;
  SNDFILE* file = nullptr;
  SF_INFO info{};
};

// Refuses a sound file with its own message: it needs no conversion to be loaded.
Status open_audio_input(const std::string& path, AudioInput& input);
// Up to `max_frames` frames from the start; fewer when the file is shorter.
Status read_mono(AudioInput& input, int64_t max_frames, std::vector<float>& mono);
void close_audio_input(AudioInput& input);
