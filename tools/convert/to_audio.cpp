#include <cstdio>

#include "sound/sound_header.h"
#include "tools/convert/audio_write.h"
#include "tools/convert/commands.h"
#include "tools/convert/rate_code.h"
#include "tools/convert/sound_read.h"

Status to_audio_command(const std::string& in_path, const std::string& out_path, int rate_code) {
  AudioKind kind;
  Status status = audio_kind_for(out_path, kind);
  if (!status.ok) return status;
  SoundFile sound;
  status = read_sound_file(in_path, sound);
  if (!status.ok) return status;
  if (sound.has_header && sound.format != sound_format_8bit) {
    return failure(in_path + ": format byte " + std::to_string(sound.format) + ": only format 8 can be played");
  }
  if (rate_code == 0) {
    if (!sound.has_header) {
      return failure(in_path + ": no sound-file header: give --rate-code N to read it as raw samples");
    }
    rate_code = sound.rate_code == 0 ? default_rate_code : sound.rate_code;
  }
  const int rate_hz = nominal_rate_whole_hz(rate_code);
  status = write_audio_file(out_path, kind, rate_hz, sound.samples);
  if (!status.ok) return status;
  std::printf("%s: %d Hz (rate code %d), %zu samples, %.3f s\n", out_path.c_str(), rate_hz, rate_code,
              sound.samples.size(), double(sound.samples.size()) / nominal_rate_hz(rate_code));
  return success();
}
