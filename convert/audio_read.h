// Reading an audio file as one mono signal: the channels averaged, values in -1..1, a block at a
// time. A plain PCM WAV, from a file or a stream, is read directly; any other file is decoded by
// libsndfile (WAV, FLAC, Ogg, AIFF, ...), in a process of its own. Any other stream that
// libsndfile knows by its first bytes reaches it whole, those bytes given again, a FLAC or an MP3
// held whole in a temporary file first, as libsndfile reads those right only where it can seek.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/input_file.h"
#include "convert/sndfile_decoder.h"
#include "convert/status.h"
#include "convert/wav_layout.h"

struct AudioInput {
  InputFile* input = nullptr;
  SF_INFO info{};  // as libsndfile tells it; for a WAV read directly, its rate and channels alone
  // Decoding by libsndfile, or else reading the WAV whose layout is `wav`.
  SndfileDecoder decoder;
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

// Refuses a sound file with its own message: it needs no conversion to be loaded.
Status open_audio_input(InputFile& input, AudioInput& audio);
// Up to `count` mono samples, fewer only at the end of the input; `got` tells how many.
Status read_mono(AudioInput& audio, float* mono, size_t count, size_t& got);
void close_audio_input(AudioInput& audio);
// Whether the input, from where reading starts, is audio that open_audio_input takes (not a sound
// file): then `opened`, and open in `audio`. When it is not, the input reads from the same place
// again, a stream from the bytes it kept. A failure is audio that cannot be read: a format
// libsndfile knows but cannot decode, a stream that could not be held whole.
Status open_if_audio(InputFile& input, AudioInput& audio, bool& opened);
