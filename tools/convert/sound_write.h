// Writing a sound file: the header a recording at the rate code carries, then the samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/convert/status.h"

Status write_sound_file(const std::string& path, int rate_code, const std::vector<uint8_t>& samples);
