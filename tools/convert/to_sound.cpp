#include <cstdio>

#include "tools/convert/audio_read.h"
#include "tools/convert/commands.h"
#include "tools/convert/dither.h"
#include "tools/convert/rate_code.h"
#include "tools/convert/resample.h"
#include "tools/convert/sound_read.h"
#include "tools/convert/sound_write.h"

namespace {

// Input read and resampled at a time: small enough to stop soon after the output is full.
constexpr size_t block_samples = 8192;

// The signal at the rate code's rate, at most one sample more than a recording holds so that a
// cut shows; the input is read only that far. A source whose rate is the code's rate in whole Hz
// is taken as it stands: that is how an exported sound comes back.
Status signal_at_rate(AudioInput& audio, int rate_code, std::vector<float>& signal) {
  const size_t wanted = size_t(recording_max_samples) + 1;
  signal.resize(wanted);
  size_t have = 0;
  const int source_rate_hz = audio.info.samplerate;
  if (source_rate_hz == nominal_rate_whole_hz(rate_code)) {
    Status status = read_mono(audio, signal.data(), wanted, have);
    signal.resize(have);
    return status;
  }
  const double ratio = nominal_rate_hz(rate_code) / double(source_rate_hz);
  const std::string& path = audio.input->path;
  if (!can_resample(ratio)) {
    return failure(path + ": cannot resample " + std::to_string(source_rate_hz) + " Hz to " +
                   std::to_string(nominal_rate_whole_hz(rate_code)) + " Hz (rate code " + std::to_string(rate_code) +
                   ")");
  }
  Resampler resampler;
  Status status = resampler_begin(source_rate_hz, nominal_rate_hz(rate_code), resampler);
  if (!status.ok) return failure(path + ": " + status.message);
  std::vector<float> block(block_samples);
  while (have < wanted) {
    size_t got = 0;
    status = read_mono(audio, block.data(), block.size(), got);
    if (!status.ok) break;
    size_t produced = 0;
    status =
        resample_block(resampler, got > 0 ? block.data() : nullptr, got, signal.data() + have, wanted - have, produced);
    if (!status.ok) status.message = path + ": " + status.message;
    have += produced;
    if (!status.ok || got == 0) break;
  }
  resampler_end(resampler);
  signal.resize(have);
  return status;
}

}  // namespace

Status to_sound_command(const std::string& in_path, const std::string& out_path, int rate_code) {
  InputFile input;
  Status status = open_input(in_path, input);
  if (!status.ok) return status;
  AudioInput audio;
  status = open_audio_input(input, audio);
  std::vector<float> signal;
  if (status.ok) {
    if (rate_code == 0) rate_code = nearest_rate_code(audio.info.samplerate);
    status = signal_at_rate(audio, rate_code, signal);
  }
  close_audio_input(audio);
  if (status.ok && signal.size() > recording_max_samples) {
    signal.resize(recording_max_samples);
    std::fprintf(stderr,
                 "sampler8-convert: warning: %s is longer than a sound file holds: cut to %u samples (%.3f s)\n",
                 in_path.c_str(), recording_max_samples, recording_max_samples / nominal_rate_hz(rate_code));
  }
  if (status.ok) status = write_sound_file(out_path, input, rate_code, to_unsigned_8bit(signal));
  close_input(input);
  if (!status.ok) return status;
  std::fprintf(stderr, "%s: rate code %d (%.2f Hz), %zu samples, %.3f s\n", out_path.c_str(), rate_code,
               nominal_rate_hz(rate_code), signal.size(), double(signal.size()) / nominal_rate_hz(rate_code));
  return success();
}
