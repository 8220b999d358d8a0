/*
 * Writes 8-bit mono samples to a WAV or FLAC file through libsndfile. The path's extension gives
 * the kind, which the caller passes on to the writing function. Once the output has begun, a
 * failed encoding abandons it and a successful one finishes it.
 */
#include "tools/convert/audio_write.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

#include "tools/convert/output_file.h"

namespace {

constexpr int flac_max_rate_hz = 65535;

std::string lower_extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a directory: "out.d/take" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

// Sample byte b as the 16-bit value libsndfile narrows back to exactly b (WAV) or b - 128 (FLAC).
std::vector<short> widened(const std::vector<uint8_t>& samples) {
  std::vector<short> wide(samples.size());
  // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512, so all fit a short.
  for (size_t i = 0; i < samples.size(); ++i) wide[i] = short((int(samples[i]) - 128) * 256);
  return wide;
}

Status write_through_libsndfile(OutputFile& output, AudioKind kind, int rate_hz, const std::vector<uint8_t>& samples) {
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 1;
  info.format = kind == AudioKind::wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_S8);
  // SF_FALSE leaves the descriptor open after sf_close, as the caller still has to finish or
  // abandon the output.
  SNDFILE* file = sf_open_fd(output.fd, SFM_WRITE, &info, SF_FALSE);
  if (!file) return failure(output.path + ": cannot write: " + sf_strerror(nullptr));
  std::vector<short> wide = widened(samples);
  sf_count_t written = sf_write_short(file, wide.data(), sf_count_t(wide.size()));
  // The message is fetched before sf_close, which frees the handle; a failing close then adds its
  // own only if the write went well.
  std::string error = written == sf_count_t(wide.size()) ? "" : sf_strerror(file);
  if (sf_close(file) != 0 && error.empty()) error = "could not finish the file";
  if (!error.empty()) return failure(output.path + ": cannot write: " + error);
  return success();
}

}  // namespace

Status audio_kind_for(const std::string& path, AudioKind& kind) {
  std::string extension = lower_extension(path);
  if (extension == "wav") {
    kind = AudioKind::wav;
  } else if (extension == "flac") {
    kind = AudioKind::flac;
  } else {
    return failure(path + ": unknown output format: name it .wav or .flac");
  }
  return success();
}

Status write_audio_file(const std::string& path, AudioKind kind, int rate_hz, const std::vector<uint8_t>& samples) {
  // libsndfile writes streamable FLAC, which allows rates above 65535 Hz only in steps of 10 Hz;
  // no rate code above 238 has such a rate.
  if (kind == AudioKind::flac && rate_hz > flac_max_rate_hz && rate_hz % 10 != 0) {
    return failure(path + ": FLAC cannot hold " + std::to_string(rate_hz) + " Hz (rate codes above 238): write a .wav");
  }
  OutputFile output;
  Status status = begin_output(path, output);
  if (!status.ok) return status;
  status = write_through_libsndfile(output, kind, rate_hz, samples);
  if (!status.ok) {
    abandon_output(output);
    return status;
  }
  return finish_output(output);
}
