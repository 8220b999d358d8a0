// Reading any audio file libsndfile decodes (WAV, FLAC, Ogg, AIFF, ...) as one mono signal: the
// channels averaged, values in -1..1, a block at a time.
#pragma once
#include <sndfile.h>

#include <cstddef>
#include <vector>

#include "tools/convert/input_file.h"
#include "tools/convert/status.h"

struct AudioInput {
  InputFile* input = nullptr;
  SNDFILE* file = nullptr;
  SF_INFO info{};
  // One block of frames as decoded, all channels: in one of these, the other stays empty.
  std::vector<short> shorts;
  std::vector<float> floats;
};

// Refuses a sound file with its own message where it can look ahead (not on a pipe): it needs
// no conversion to be loaded.
Status open_audio_input(InputFile& input, AudioInput& audio);
// Up to `count` mono samples, fewer only at the end of the input; `got` tells how many.
Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got);
void close_audio_input(AudioInput& audio);
