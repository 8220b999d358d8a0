// Writing 8-bit samples as an audio file any editor opens: unsigned 8-bit WAV (the very bytes) or
// 8-bit FLAC (lossless), mono, at a whole-Hz rate.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/status.h"

enum class AudioKind { wav, flac };

// The kind named by the file's extension, .wav or .flac in any case.
Status audio_kind_for(const std::string& path, AudioKind& kind);
Status write_audio_file(const std::string& path, AudioKind kind, int rate_hz, const std::vector<uint8_t>& samples);
