/*
 * Tells what an input is by trying it as audio first and as a sound file or raw samples second,
 * then prints the report that fits. Audio is read to its end, since its length and peak come out
 * of the reading; a sound file's samples are counted only when opening it did not give their
 * number. Printing starts after the reading has succeeded, so a failed read returns its status
 * without half a report before it.
 */
#include <cstdio>
#include <vector>

#include "convert/audio_format.h"
#include "convert/audio_read.h"
#include "convert/rate_code.h"
#include "convert/sound_read.h"
#include "files/shown_name.h"
#include "sound/sound_header.h"
#include "tools/convert/commands.h"

namespace {

// A stream tells its length only by being read: count its samples, but no further than one
// past what a load reads, which is all there is to tell.
Status count_stream_samples(SoundInput& sound, int64_t limit, int64_t& count) {
  // Counting goes by whole blocks, so it can overshoot: with a limit of 255984, a longer stream
  // stops at the latest after four full blocks, at 262144. The caller can take a count up to the
  // limit as exact, and a larger one only as "more than the limit".
  std::vector<uint8_t> block(65536);
  count = 0;
  while (count <= limit) {
    size_t got = 0;
    Status status = read_samples(sound, block.data(), block.size(), got);
    if (!status.ok) return status;
    count += int64_t(got);
    if (got < block.size()) break;
  }
  return success();
}

// An audio file read to its end, for its length and peak, as soxi tells them, and the way in.
Status audio_info(const std::string& path, AudioInput& audio) {
  std::vector<float> block(16384);
  // Starts as a full block so that the loop runs at least once; a block that comes back short is
  // the end. The samples themselves are dropped, as the report needs only the totals kept in
  // `audio`.
  size_t got = block.size();
  Status status = success();
  while (status.ok && got == block.size()) status = read_mono(audio, block.data(), block.size(), got);
  if (!status.ok) return status;
  const SF_INFO& info = audio.info;
  std::printf("file:      %s\n", shown_name(path).c_str());
  std::printf("format:    %s: audio, not a sound file; to-sound converts it into one\n",
              audio_format_name(info.format).c_str());
  if (is_sun_audio(info.format)) {
    std::printf("note:      Sun/NeXT audio, not a sampler8 sound file (the two share the extension .snd)\n");
  }
  std::printf("rate:      %d Hz\n", info.samplerate);
  std::printf("channels:  %d\n", info.channels);
  std::printf("samples:   %lld\n", static_cast<long long>(audio.frames_read));
  std::printf("duration:  %.3f s\n", double(audio.frames_read) / info.samplerate);
  std::printf("peak:      %s (of the channels mixed to mono)\n", level_dbfs(audio.peak).c_str());
  return success();
}

}  // namespace

Status info_command(const std::string& path, int rate_code) {
  InputFile input;
  Status status = open_input(path, input);
  if (!status.ok) return status;
  AudioInput audio;
  bool opened = false;
  status = open_if_audio(input, audio, opened);
  if (!status.ok) {
    close_input(input);
    return status;
  }
  if (opened) {
    status = audio_info(path, audio);
    close_audio_input(audio);
    close_input(input);
    return status;
  }
  SoundInput sound;
  status = open_sound_input(input, sound);
  // A load reads 256000 bytes: the header and 255984 samples, or that many bytes of a raw file.
  const int64_t load_limit = sound.has_header ? load_max_samples : load_max_samples + sound_header_bytes;
  int64_t samples = sound.sample_count;
  // A negative count from opening means the length is not known yet, as for a stream.
  if (status.ok && samples < 0) status = count_stream_samples(sound, load_limit, samples);
  // Closed here for success and failure alike; the lines below use only what was already taken
  // from the input.
  close_input(input);
  if (!status.ok) return status;
  std::printf("file:      %s\n", shown_name(path).c_str());
  if (sound.has_header) {
    std::printf("header:    yes, format %u%s\n", sound.format,
                sound.format == sound_format_8bit ? "" : " (the program plays only format 8)");
  } else {
    std::printf("header:    none, raw samples (a load takes bytes 0..15 as the header, byte 9 as the rate code)\n");
  }
  const char* rate_note = "";
  // A code from the command line wins over the header's. A header's 0 is shown as the default
  // code, with a note saying so.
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
  // A length known from opening is exact however large it is; a counted one is exact only up to
  // the limit.
  const bool counted_all = sound.sample_count >= 0 || samples <= load_limit;
  if (!counted_all) {
    std::printf("samples:   more than %lld (a load reads only the first %lld)\n", static_cast<long long>(load_limit),
                static_cast<long long>(load_limit));
  } else if (samples > load_limit) {
    std::printf("samples:   %lld (a load reads only the first %lld)\n", static_cast<long long>(samples),
                static_cast<long long>(load_limit));
  } else {
    std::printf("samples:   %lld\n", static_cast<long long>(samples));
  }
  // Left out when either the rate or the exact length is unknown. At code 132, 1193182 / 125 is
  // 9545.46 Hz, so 255984 samples last 26.817 s.
  if (rate_code != 0 && counted_all) {
    std::printf("duration:  %.3f s\n", double(samples) / nominal_rate_hz(rate_code));
  }
  return success();
}
