#include <cmath>
#include <cstdio>

#include "tools/convert/audio_read.h"
#include "tools/convert/commands.h"
#include "tools/convert/dither.h"
#include "tools/convert/rate_code.h"
#include "tools/convert/resample.h"
#include "tools/convert/sound_read.h"
#include "tools/convert/sound_write.h"

namespace {

// The signal at the rate code's rate, at most one sample more than a recording holds so that a
// cut shows. A source whose rate is the code's rate in whole Hz is taken as it stands: that is how
// an exported sound comes back.
Status signal_at_rate(AudioInput& input, int rate_code, std::vector<float>& signal) {
  const int64_t wanted = int64_t(recording_max_samples) + 1;
  if (input.info.samplerate == nominal_rate_whole_hz(rate_code)) return read_mono(input, wanted, signal);
  const double ratio = nominal_rate_hz(rate_code) / double(input.info.samplerate);
  if (!can_resample(ratio)) {
    return failure(input.path + ": cannot resample " + std::to_string(input.info.samplerate) + " Hz to " +
                   std::to_string(nominal_rate_whole_hz(rate_code)) + " Hz (rate code " + std::to_string(rate_code) +
                   ")");
  }
  std::vector<float> source;
  int64_t source_frames = int64_t(std::ceil(double(wanted) / ratio)) + resample_lookahead_samples(ratio);
  Status status = read_mono(input, source_frames, source);
  if (!status.ok) return status;
  status = resample(source, ratio, signal);
  if (!status.ok) status.message = input.path + ": " + status.message;
  return status;
}

}  // namespace

Status to_sound_command(const std::string& in_path, const std::string& out_path, int rate_code) {
  AudioInput input;
  Status status = open_audio_input(in_path, input);
  if (!status.ok) return status;
  if (rate_code == 0) rate_code = nearest_rate_code(input.info.samplerate);
  std::vector<float> signal;
  status = signal_at_rate(input, rate_code, signal);
  close_audio_input(input);
  if (!status.ok) return status;
  if (signal.size() > recording_max_samples) {
    signal.resize(recording_max_samples);
    std::fprintf(stderr,
                 "sampler8-convert: warning: %s is longer than a sound file holds: cut to %u samples (%.3f s)\n",
                 in_path.c_str(), recording_max_samples, recording_max_samples / nominal_rate_hz(rate_code));
  }
  std::vector<uint8_t> samples = to_unsigned_8bit(signal);
  status = write_sound_file(out_path, rate_code, samples);
  if (!status.ok) return status;
  std::printf("%s: rate code %d (%.2f Hz), %zu samples, %.3f s\n", out_path.c_str(), rate_code,
              nominal_rate_hz(rate_code), samples.size(), double(samples.size()) / nominal_rate_hz(rate_code));
  return success();
}
