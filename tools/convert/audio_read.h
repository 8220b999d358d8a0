// Reading an audio file as one mono signal: the channels averaged, values in -1..1, a block at a
// time. A plain PCM WAV on a file is read directly; any other file, or a stream, is decoded by
// libsndfile (WAV, FLAC, Ogg, AIFF, ...).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/convert/input_file.h"
#include "tools/convert/sndfile_library.h"
#include "tools/convert/status.h"
#include "tools/convert/wav_layout.h"

struct AudioInput {
  InputFile* input = nullptr;
  SF_INFO info{};  // as libsndfile tells it; for a WAV read directly, its rate and channels alone
  // Decoding by libsndfile, or else reading the WAV whose layout is `wav`.
  const Sndfile* sndfile = nullptr;
  SNDFILE* file = nullptr;
  WavLayout wav;
  int64_t wav_frames_left = 0;
  // One block of frames as decoded, all channels: in one of these, the other stays empty.
  std::vector<short> shorts;
  std::vector<float> floats;
  // Float values read so far that were NaN, taken as silence, or infinite, taken as full scale.
  int64_t nan_values = 0;
  int64_t infinite_values = 0;
  // Of the mono signal read so far: its frames, and its largest magnitude (1 is full scale).
  int64_t frames_read = 0;
  float peak = 0.0f;
};

// Refuses a sound file with its own message where it can look ahead (not on a pipe): it needs
// no conversion to be loaded.
Status open_audio_input(InputFile& input, AudioInput& audio);
// Up to `count` mono samples, fewer only at the end of the input; `got` tells how many.
Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got);
void close_audio_input(AudioInput& audio);
// Whether a regular file, from where reading starts, is audio that open_audio_input takes (not a
// sound file); the file is then read from the same place again. Left open in `audio` when it is.
bool opens_as_audio(InputFile& input, AudioInput& audio);
