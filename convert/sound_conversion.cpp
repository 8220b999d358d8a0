#include "convert/sound_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "convert/audio_format.h"
#include "convert/audio_read.h"
#include "convert/dither.h"
#include "convert/rate_code.h"
#include "convert/recording_cut.h"
#include "convert/resample.h"
#include "convert/sound_read.h"
#include "convert/sound_write.h"

namespace {

// Input read, resampled and quantized at a time: small enough to stop soon after the output is
// full, and to stay in the cache on the way.
constexpr size_t block_samples = 8192;

// The samples at the rate code's rate, read only as far as a recording holds. A source whose rate
// is the code's rate in whole Hz is taken as it stands: that is how an exported sound comes back.
Status samples_at_rate(AudioInput& audio, int rate_code, Quantizer& quantizer, bool& cut) {
  quantizer.samples.reserve(recording_max_samples);
  std::vector<float> block(block_samples);
  const int source_rate_hz = audio.info.samplerate;
  if (source_rate_hz == nominal_rate_whole_hz(rate_code)) {
    size_t got = block.size();
    Status status = success();
    while (status.ok && got == block.size() && !cut) {
      status = read_mono(audio, block.data(), block.size(), got);
      keep_recordable(quantizer, block.data(), got, cut);
    }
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
  std::vector<float> resampled(block_samples);
  while (status.ok && !cut) {
    size_t got = 0;
    status = read_mono(audio, block.data(), block.size(), got);
    if (!status.ok) break;
    // A block may make more output than `resampled` holds, and the end of the input its
    // filter's tail: both come out over several calls.
    size_t offset = 0;
    size_t taken = 0;
    size_t produced = 0;
    do {
      status = resample_block(resampler, got > 0 ? block.data() + offset : nullptr, got - offset, resampled.data(),
                              resampled.size(), taken, produced);
      if (!status.ok) status.message = path + ": " + status.message;
      offset += taken;
      keep_recordable(quantizer, resampled.data(), produced, cut);
    } while (status.ok && !cut && (taken > 0 || produced > 0) &&
             (got > 0 ? offset < got : produced == resampled.size()));
    if (got == 0) break;
  }
  resampler_end(resampler);
  return status;
}

// The source as the user knows it. Its length is what was read, unless the cut stopped the reading
// first; then the header's, where it tells one.
std::string source_text(const AudioInput& audio, bool cut) {
  const SF_INFO& info = audio.info;
  int64_t frames = audio.frames_read;
  const bool length_told = info.frames > 0 && info.frames < SF_COUNT_MAX;
  if (cut && length_told) frames = info.frames;
  char text[160];
  std::snprintf(text, sizeof text, "%d Hz, %d channel%s, %s%.3f s", info.samplerate, info.channels,
                info.channels == 1 ? "" : "s", cut && !length_told ? "over " : "", double(frames) / info.samplerate);
  return audio_format_name(info.format) + ", " + text;
}

double peak_of(const std::vector<uint8_t>& samples) {
  int largest = 0;
  for (uint8_t sample : samples) largest = std::max(largest, std::abs(int(sample) - 128));
  return largest / 128.0;
}

}  // namespace

Status convert_to_sound(const std::string& in_path, const std::string& out_path, int rate_code,
                        SoundConversion& conversion) {
  InputFile input;
  Status status = open_input(in_path, input);
  if (!status.ok) return status;
  AudioInput audio;
  status = open_audio_input(input, audio);
  Quantizer quantizer;
  bool cut = false;
  if (status.ok) {
    if (rate_code == 0) rate_code = nearest_rate_code(audio.info.samplerate);
    status = samples_at_rate(audio, rate_code, quantizer, cut);
  }
  close_audio_input(audio);
  if (status.ok) status = write_sound_file(out_path, input, rate_code, quantizer.samples);
  close_input(input);
  if (!status.ok) return status;
  conversion = {rate_code,
                nominal_rate_hz(rate_code),
                quantizer.samples.size(),
                quantizer.clipped,
                cut,
                peak_of(quantizer.samples),
                source_text(audio, cut),
                audio.peak,
                audio.nan_values,
                audio.infinite_values};
  return success();
}

bool is_audio_file(const std::string& path) {
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  struct stat file_status {};
  if (stat(path.c_str(), &file_status) != 0 || !S_ISREG(file_status.st_mode)) return false;
  InputFile input;
  if (!open_input(path, input).ok) return false;
  AudioInput audio;
  bool audio_file = false;
  // A format libsndfile knows but cannot read is audio all the same: its conversion says why.
  const bool unreadable = !open_if_audio(input, audio, audio_file).ok;
  close_audio_input(audio);
  close_input(input);
  return audio_file || unreadable;
}
