// Where the converter writes: a file by name, replaced whole through files/file_replace, or
// standard output for "-". A device, a FIFO and standard output are written in place.
#pragma once
#include <cstddef>
#include <string>

#include "convert/input_file.h"
#include "convert/status.h"
#include "files/file_replace.h"

struct OutputFile {
  std::string path;  // as the user named it, "-" for standard output
  int fd = -1;
  bool replacing = false;  // a regular file: `fd` is a new file that takes its place at the end
  FileReplacement replacement{};
};

// Refuses, before anything is created, an output that is the input under any name.
Status begin_output(const std::string& path, const InputFile& input, OutputFile& output);
Status write_output(OutputFile& output, const void* bytes, size_t count);
// Puts a replaced file in its place; on failure the target stays as it was, or the message names
// the file that holds the whole new contents.
Status finish_output(OutputFile& output);
// For a conversion that failed after `begin_output`: a replaced file stays as it was.
void abandon_output(OutputFile& output);
