// Writing a sound file: the header a recording at the rate code carries, then the samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/input_file.h"
#include "convert/status.h"

Status write_sound_file(const std::string& path, const InputFile& input, int rate_code,
                        const std::vector<uint8_t>& samples);
