/*
 * Leaves the conversion to `convert_to_sound` and turns the figures it fills in into warnings and
 * a summary. The output is already done when these are printed, so a warning does not change the
 * result.
 */
#include <cstdio>

#include "convert/audio_format.h"
#include "convert/sound_conversion.h"
#include "convert/sound_read.h"
#include "files/shown_name.h"
#include "tools/convert/commands.h"

Status to_sound_command(const std::string& in_path, const std::string& out_path, int rate_code, bool quiet) {
  SoundConversion conversion;
  Status status = convert_to_sound(in_path, out_path, rate_code, conversion);
  // Quiet drops the warnings along with the summary; an error still reaches the caller.
  if (!status.ok || quiet) return status;
  if (conversion.clipped > 0) {
    // The share is rounded to whole percent, so 25 of 20000 samples show as "0 %" beside the
    // count.
    std::fprintf(
        stderr,
        "sampler8-convert: warning: %s: clipped %zu samples (%.0f %%); the source peaks at %s \u2014 lower its level\n",
        shown_name(in_path).c_str(), conversion.clipped,
        100.0 * double(conversion.clipped) / double(conversion.samples), level_dbfs(conversion.source_peak).c_str());
  }
  // At code 132 the cut leaves 255968 / 9545.46 = 26.816 s.
  if (conversion.cut) {
    std::fprintf(stderr,
                 "sampler8-convert: warning: %s is longer than a sound file holds: cut to %u samples (%.3f s)\n",
                 shown_name(in_path).c_str(), recording_max_samples, recording_max_samples / conversion.rate_hz);
  }
  if (conversion.nan_values + conversion.infinite_values > 0) {
    std::fprintf(stderr,
                 "sampler8-convert: warning: %s: %lld samples not a number, taken as silence, and %lld infinite, "
                 "clipped\n",
                 shown_name(in_path).c_str(), static_cast<long long>(conversion.nan_values),
                 static_cast<long long>(conversion.infinite_values));
  }
  // The code comes from `conversion`, because the parameter is 0 when the choice was left to the
  // converter.
  std::fprintf(stderr, "%s: rate code %d (%.2f Hz), %zu samples, %.3f s, peak %s; from %s: %s\n",
               shown_name(out_path).c_str(), conversion.rate_code, conversion.rate_hz, conversion.samples,
               double(conversion.samples) / conversion.rate_hz, level_dbfs(conversion.peak).c_str(),
               shown_name(in_path).c_str(), conversion.source.c_str());
  return success();
}
