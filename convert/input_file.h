// Opening what the converter reads: a file by name, or standard input for "-". Every input is
// then read in bounded blocks, so a device, a FIFO or a pipe works like a file.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/status.h"

struct InputFile {
  std::string path;  // as the user named it, "-" for standard input
  int fd = -1;
  bool regular = false;  // a regular file: its size is known and it can be read at any offset
  off_t size = 0;        // bytes from where reading starts, for a regular file
  dev_t device = 0;      // which file it is, to refuse an output that names it
  ino_t inode = 0;
  // A stream's first bytes, read to tell what it holds; read_input gives them again first.
  std::vector<uint8_t> ahead;
  size_t ahead_read = 0;
  pid_t feeder = -1;  // the process that gives a stream, its kept bytes first, through a pipe of its own
};

// Refuses a directory. A FIFO waits for its writer, as a reader of one must.
Status open_input(const std::string& path, InputFile& input);
// Up to `count` bytes, fewer only at the end; `got` tells how many.
Status read_input(InputFile& input, void* bytes, size_t count, size_t& got);
void close_input(InputFile& input);
// A stream's next `count` bytes (fewer only at its end) into `ahead`, unless it holds some.
Status peek_input(InputFile& input, size_t count);
// A stream made whole again for a reader that takes it from its first byte: `fd` becomes a pipe
// that a process of its own fills with the kept bytes and then the rest, as they come.
Status feed_input_whole(InputFile& input);
// What is left of a stream, copied whole into a temporary file (in $TMPDIR or /tmp, gone with the
// run) that takes its place: regular, its size known. libsndfile reads FLAC and MP3 right only
// from a file it can seek in.
Status hold_input_whole(InputFile& input);
