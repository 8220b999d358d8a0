// An output file that appears whole or not at all: the bytes go to a temporary file beside the
// target, which is renamed over it once everything is written and flushed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/convert/status.h"

struct OutputFile {
  std::string path;
  std::string temp_path;
  int fd = -1;
};

Status begin_output(const std::string& path, OutputFile& output);
Status write_output(OutputFile& output, const uint8_t* bytes, size_t count);
// Flushes, closes and renames; on failure the temporary file is removed and the target untouched.
Status finish_output(OutputFile& output);
// Removes the temporary file; for a conversion that failed after `begin_output`.
void abandon_output(OutputFile& output);
