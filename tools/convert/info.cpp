#include <cstdio>

#include "sound/sound_header.h"
#include "tools/convert/commands.h"
#include "tools/convert/rate_code.h"
#include "tools/convert/sound_read.h"

Status info_command(const std::string& path, int rate_code) {
  SoundFile sound;
  Status status = read_sound_file(path, sound);
  if (!status.ok) return status;
  std::printf("file:      %s\n", path.c_str());
  if (sound.has_header) {
    std::printf("header:    yes, format %u%s\n", sound.format,
                sound.format == sound_format_8bit ? "" : " (the program plays only format 8)");
  } else {
    std::printf("header:    none, raw samples (a load takes bytes 0..15 as the header, byte 9 as the rate code)\n");
  }
  const char* rate_note = "";
  if (rate_code == 0 && sound.has_header) {
    rate_code = sound.rate_code == 0 ? default_rate_code : sound.rate_code;
    if (sound.rate_code == 0) rate_note = " (the header says 0)";
  }
  if (rate_code != 0) {
    std::printf("rate code: %d%s\n", rate_code, rate_note);
    std::printf("rate:      %.2f Hz\n", nominal_rate_hz(rate_code));
  } else {
    std::printf("rate code: unknown (give --rate-code N)\n");
  }
  // A load reads 256000 bytes: the header and 255984 samples, or that many bytes of a raw file.
  const size_t load_limit = sound.has_header ? load_max_samples : load_max_samples + sound_header_bytes;
  if (sound.samples.size() > load_limit) {
    std::printf("samples:   %zu (a load reads only the first %zu)\n", sound.samples.size(), load_limit);
  } else {
    std::printf("samples:   %zu\n", sound.samples.size());
  }
  if (rate_code != 0) std::printf("duration:  %.3f s\n", double(sound.samples.size()) / nominal_rate_hz(rate_code));
  return success();
}
