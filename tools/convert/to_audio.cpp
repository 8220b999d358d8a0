/*
 * Turns a sound file or raw samples into WAV or FLAC, passing them through one block at a time so
 * that length does not cost memory. The output name, the rate code and the rate are all settled
 * before the output is begun. From there each step runs only if `status` is still good, and the
 * cleanup is shared by all failures.
 */
#include <cstdio>
#include <vector>

#include "convert/audio_format.h"
#include "convert/audio_read.h"
#include "convert/audio_write.h"
#include "convert/rate_code.h"
#include "convert/sound_read.h"
#include "files/shown_name.h"
#include "sound/sound_header.h"
#include "tools/convert/commands.h"

namespace {

constexpr size_t block_samples = 65536;

// Everything the sound file holds, read and written a block at a time.
Status copy_samples(SoundInput& sound, AudioOutput& audio) {
  std::vector<uint8_t> block(block_samples);
  for (;;) {
    size_t got = 0;
    Status status = read_samples(sound, block.data(), block.size(), got);
    if (status.ok && got > 0) status = write_audio_samples(audio, block.data(), got);
    // A short block is the last one and was written just above. 131072 samples take two full
    // blocks and a third, empty read.
    if (!status.ok || got < block.size()) return status;
  }
}

// The rate code to export at: the one given, else the header's (0 plays at the default).
Status export_rate_code(const SoundInput& sound, int& rate_code) {
  // Checked ahead of the rate code, so giving `--rate-code` does not get a file of another format
  // through.
  if (sound.has_header && sound.format != sound_format_8bit) {
    return failure(sound.input->path + ": format byte " + std::to_string(sound.format) +
                   ": only format 8 can be played");
  }
  if (rate_code != 0) return success();
  if (!sound.has_header) {
    return failure(sound.input->path + ": no sound-file header: give --rate-code N to read it as raw samples");
  }
  rate_code = sound.rate_code == 0 ? default_rate_code : sound.rate_code;
  return success();
}

Status export_sound(SoundInput& sound, const std::string& out_path, AudioKind kind, int rate_hz) {
  // Catches only a length known on opening; a stream's negative count passes here.
  if (kind == AudioKind::wav && sound.sample_count > wav_max_samples) {
    return failure(sound.input->path + ": " + std::to_string(sound.sample_count) +
                   " samples: longer than a WAV holds (4 GiB)");
  }
  OutputFile output;
  Status status = begin_output(out_path, *sound.input, output);
  if (!status.ok) return status;
  AudioOutput audio;
  status = begin_audio_output(output, kind, rate_hz, sound.sample_count, audio);
  if (status.ok) status = copy_samples(sound, audio);
  // The audio is ended before `finish_output` renames the file, so the target name never gets half
  // an audio file.
  if (status.ok) status = end_audio_output(audio);
  if (!status.ok) {
    abandon_audio_output(audio);
    abandon_output(output);
    return status;
  }
  status = finish_output(output);
  // What was really written replaces the count from opening, which for a stream was unknown; the
  // summary prints it.
  if (status.ok) sound.sample_count = audio.written_samples;
  return status;
}

// Read as raw samples, an audio file would be noise.
Status refuse_audio(InputFile& input) {
  AudioInput audio;
  bool opened = false;
  Status status = open_if_audio(input, audio, opened);
  if (!opened) return status;
  // Copied out because the message is built after the audio input is closed.
  const int format = audio.info.format;
  close_audio_input(audio);
  return failure(input.path + ": already audio (" + audio_format_name(format) +
                 "), not a sound file: to-sound converts it into one");
}

}  // namespace

Status to_audio_command(const std::string& in_path, const std::string& out_path, int rate_code, bool quiet) {
  AudioKind kind;
  // Decided from the name alone, before opening an input that may have to be waited for.
  Status status = audio_kind_for(out_path, kind);
  if (!status.ok) return status;
  InputFile input;
  status = open_input(in_path, input);
  if (!status.ok) return status;
  // With a rate code given the check is skipped, and even an audio file's bytes may be read as raw
  // samples.
  if (rate_code == 0) status = refuse_audio(input);
  SoundInput sound;
  if (status.ok) status = open_sound_input(input, sound);
  if (status.ok) status = export_rate_code(sound, rate_code);
  const int rate_hz = status.ok ? nominal_rate_whole_hz(rate_code) : 0;
  if (status.ok) status = check_audio_rate(out_path, kind, rate_hz);
  if (status.ok) status = export_sound(sound, out_path, kind, rate_hz);
  close_input(input);
  if (!status.ok || quiet) return status;
  // The file carries the whole-Hz rate, but the duration uses the unrounded one: at code 132,
  // 1000000 samples are 104.762 s at 9545.46 Hz, not the 104.767 s that 9545 Hz would give.
  std::fprintf(stderr, "%s: %d Hz (rate code %d), %lld samples, %.3f s\n", shown_name(out_path).c_str(), rate_hz,
               rate_code, static_cast<long long>(sound.sample_count),
               double(sound.sample_count) / nominal_rate_hz(rate_code));
  return success();
}
