// Writing 8-bit samples as an audio file any editor opens, a block at a time: unsigned 8-bit WAV
// (the very bytes) or 8-bit FLAC (lossless), mono, at a whole-Hz rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/output_file.h"
#include "convert/sndfile_library.h"
#include "convert/status.h"

enum class AudioKind { wav, flac };

// A WAV's sizes are 32-bit: the RIFF chunk holds 36 header bytes, the samples and a pad byte.
constexpr int64_t wav_max_samples = 0xFFFFFFFFll - 37;

struct AudioOutput {
  OutputFile* output = nullptr;
  AudioKind kind = AudioKind::wav;
  int rate_hz = 0;
  int64_t declared_samples = -1;  // what the WAV header says; -1 when the length is not known
  int64_t written_samples = 0;
  const Sndfile* sndfile = nullptr;  // for a FLAC
  SNDFILE* flac = nullptr;
};

// The kind named by the file's extension, .wav or .flac in any case; standard output is a WAV.
Status audio_kind_for(const std::string& path, AudioKind& kind);
// Refuses a rate the kind cannot hold, before anything is written.
Status check_audio_rate(const std::string& path, AudioKind kind, int rate_hz);
// `sample_count` is -1 when the input is a stream.
Status begin_audio_output(OutputFile& output, AudioKind kind, int rate_hz, int64_t sample_count, AudioOutput& audio);
Status write_audio_samples(AudioOutput& audio, const uint8_t* samples, size_t count);
// Completes the file: a WAV's pad byte and, where the file can be rewritten, its true sizes.
Status end_audio_output(AudioOutput& audio);
// Lets go of an output that failed.
void abandon_audio_output(AudioOutput& audio);
