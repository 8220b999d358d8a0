// Opening what the converter reads: a file by name, or standard input for "-". Every input is
// then read in bounded blocks, so a device, a FIFO or a pipe works like a file.
#pragma once
#include <sys/types.h>

#include <string>

#include "tools/convert/status.h"

struct InputFile {
  std::string path;  // as the user named it, "-" for standard input
  int fd = -1;
  bool regular = false;  // a regular file: its size is known and it can be read at any offset
  off_t size = 0;        // bytes from where reading starts, for a regular file
  dev_t device = 0;      // which file it is, to refuse an output that names it
  ino_t inode = 0;
};

// Refuses a directory. A FIFO waits for its writer, as a reader of one must.
Status open_input(const std::string& path, InputFile& input);
// Up to `count` bytes, fewer only at the end; `got` tells how many.
Status read_input(InputFile& input, void* bytes, size_t count, size_t& got);
void close_input(InputFile& input);
