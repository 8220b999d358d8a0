// An audio file turned into a sound file, as to-sound does it: mixed to mono, at the rate code's
// rate, dithered to 8 bits and cut to what a recording holds. Shared by the converter and the
// desktop program, which converts an audio file given or dropped on its window before loading it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/status.h"

struct SoundConversion {
  int rate_code = 0;
  double rate_hz = 0;  // the rate code's nominal rate
  size_t samples = 0;  // in the sound file
  size_t clipped = 0;  // samples beyond full scale, held at the bytes' ends
  bool cut = false;    // the source was longer than a sound file holds
  double peak = 0;     // of the sound file's samples (1 is full scale)
  std::string source;  // the source as the user knows it: format, rate, channels, duration
  float source_peak = 0;
  int64_t nan_values = 0;       // taken as silence
  int64_t infinite_values = 0;  // clipped
};

// Converts `in_path` into the sound file `out_path`, replaced whole; `rate_code` 0 takes the code
// whose rate is nearest the source's.
Status convert_to_sound(const std::string& in_path, const std::string& out_path, int rate_code,
                        SoundConversion& conversion);

// Whether the regular file `path` is, by its contents, an audio file that convert_to_sound reads
// (not a sound file), or one of a format libsndfile knows that it cannot read, whose conversion
// fails saying why. "-" is standard input here too.
bool is_audio_file(const std::string& path);
