/*
 * Turns unsigned 8-bit mono samples into a WAV or a FLAC on an OutputFile that is already open.
 * begin_audio_output fills the AudioOutput and writes a WAV header or opens a libsndfile encoder
 * on the same descriptor. Each write_audio_samples call then appends a block and adds to
 * written_samples, from which end_audio_output decides on the WAV's pad byte and whether its
 * header must be written again. After a failure abandon_audio_output closes the encoder, while the
 * descriptor stays with the OutputFile.
 */
#include "convert/audio_write.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "convert/wav_header.h"

namespace {

constexpr int flac_max_rate_hz = 65535;

// A dot before the last slash belongs to a folder: "a.d/take" gives an empty extension,
// "a.d/take.WAV" gives "wav".
std::string lower_extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  // std::tolower is undefined for negative values, so each char goes in as unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

Status write_failure(const AudioOutput& audio, const std::string& reason) {
  return failure(audio.output->path + ": cannot write: " + reason);
}

}  // namespace

Status audio_kind_for(const std::string& path, AudioKind& kind) {
  std::string extension = lower_extension(path);
  if (path == "-" || extension == "wav") {
    kind = AudioKind::wav;
  } else if (extension == "flac") {
    kind = AudioKind::flac;
  } else {
    return failure(path + ": unknown output format: name it .wav or .flac");
  }
  return success();
}

// For a FLAC, 65535 Hz and 65540 Hz pass and 65541 Hz is refused; a WAV passes at any rate.
Status check_audio_rate(const std::string& path, AudioKind kind, int rate_hz) {
  // libsndfile writes streamable FLAC, which allows rates above 65535 Hz only in steps of 10 Hz;
  // no rate code above 238 has such a rate.
  if (kind == AudioKind::flac && rate_hz > flac_max_rate_hz && rate_hz % 10 != 0) {
    return failure(path + ": FLAC cannot hold " + std::to_string(rate_hz) + " Hz (rate codes above 238): write a .wav");
  }
  return success();
}

Status begin_audio_output(OutputFile& output, AudioKind kind, int rate_hz, int64_t sample_count, AudioOutput& audio) {
  audio = {&output, kind, rate_hz, sample_count, 0, nullptr, nullptr};
  if (kind == AudioKind::wav) {
    uint8_t header[wav_header_bytes];
    make_wav_header(rate_hz, sample_count, header);
    return write_output(output, header, sizeof header);
  }
  // libsndfile completes a FLAC by going back to its first block; on a pipe that would leave
  // the block at the end instead.
  if (lseek(output.fd, 0, SEEK_CUR) < 0) return write_failure(audio, "FLAC needs a file it can rewrite: write a .wav");
  Status status = load_sndfile(audio.sndfile);
  if (!status.ok) return status;
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_S8;
  // SF_FALSE keeps libsndfile from closing the descriptor, which the OutputFile still needs when
  // it finishes.
  audio.flac = audio.sndfile->open_fd(output.fd, SFM_WRITE, &info, SF_FALSE);
  if (!audio.flac) return write_failure(audio, audio.sndfile->strerror(nullptr));
  return success();
}

Status write_audio_samples(AudioOutput& audio, const uint8_t* samples, size_t count) {
  // Checked before anything is counted or written, so a refused block leaves the count and the
  // file as they were.
  if (audio.kind == AudioKind::wav && audio.written_samples + int64_t(count) > wav_max_samples) {
    return write_failure(audio, "longer than a WAV holds (4 GiB)");
  }
  audio.written_samples += int64_t(count);
  if (audio.kind == AudioKind::wav) return write_output(*audio.output, samples, count);
  // Sample byte b as the 16-bit value libsndfile narrows back to exactly b - 128.
  std::vector<short> wide(count);
  // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512, so every byte fits a short.
  for (size_t i = 0; i < count; ++i) wide[i] = short((int(samples[i]) - 128) * 256);
  if (audio.sndfile->write_short(audio.flac, wide.data(), sf_count_t(count)) != sf_count_t(count)) {
    return write_failure(audio, audio.sndfile->strerror(audio.flac));
  }
  return success();
}

Status end_audio_output(AudioOutput& audio) {
  if (audio.kind == AudioKind::flac) {
    int error = audio.sndfile->close(audio.flac);
    // Cleared even when closing failed, so that a later abandon_audio_output does not close the
    // handle twice.
    audio.flac = nullptr;
    return error == 0 ? success() : write_failure(audio, "could not finish the file");
  }
  // A reader of a stream of unknown length takes every byte to the end as a sample.
  const bool sizes_told = audio.declared_samples >= 0 || audio.output->replacing;
  if (sizes_told && wav_pad_bytes(audio.written_samples) != 0) {
    const uint8_t pad = 0;
    Status status = write_output(*audio.output, &pad, 1);
    if (!status.ok) return status;
  }
  // A header that declared -1 for a stream, or a count that turned out different, is replaced
  // here; an output written in place keeps the header it began with.
  if (audio.declared_samples == audio.written_samples || !audio.output->replacing) return success();
  uint8_t header[wav_header_bytes];
  make_wav_header(audio.rate_hz, audio.written_samples, header);
  // The new header has the same length as the old one, so writing it at offset 0 leaves the
  // samples untouched.
  if (pwrite(audio.output->fd, header, sizeof header, 0) != ssize_t(sizeof header)) {
    return write_failure(audio, "could not finish the file");
  }
  return success();
}

void abandon_audio_output(AudioOutput& audio) {
  if (audio.flac) audio.sndfile->close(audio.flac);
  audio.flac = nullptr;
}
