/*
 * Opens a path or standard input and reads it in blocks that are full until the end of the data.
 * Opening also records the size left to read and the file's identity.
 */
#include "tools/convert/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/convert/standard_streams.h"

Status open_input(const std::string& path, InputFile& input) {
  input.path = path;
  if (path == "-" && standard_stream_was_closed(STDIN_FILENO)) {
    return failure("-: cannot read: standard input is closed");
  }
  input.fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) return failure(path + ": cannot open: " + std::strerror(errno));
  struct stat file_status {};
  if (fstat(input.fd, &file_status) != 0) {
    // The message is built before close_input, which could change errno.
    Status status = failure(path + ": cannot read: " + std::strerror(errno));
    close_input(input);
    return status;
  }
  if (S_ISDIR(file_status.st_mode)) {
    close_input(input);
    return failure(path + ": cannot read: " + std::strerror(EISDIR));
  }
  input.regular = S_ISREG(file_status.st_mode);
  // Standard input may be a file read part-way already.
  const off_t offset = input.regular ? lseek(input.fd, 0, SEEK_CUR) : 0;
  // A 1000-byte file already read to offset 100 has size 900; a failed lseek gives -1 and counts
  // as offset 0.
  input.size = input.regular ? file_status.st_size - std::max<off_t>(offset, 0) : 0;
  input.device = file_status.st_dev;
  input.inode = file_status.st_ino;
  return success();
}

Status read_input(InputFile& input, void* bytes, size_t count, size_t& got) {
  got = 0;
  // A pipe may hand over less than was asked, so reading goes on until the block is full or read
  // returns 0.
  while (got < count) {
    ssize_t done = read(input.fd, static_cast<char*>(bytes) + got, count - got);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return failure(input.path + ": cannot read: " + std::strerror(errno));
    if (done == 0) break;
    got += size_t(done);
  }
  return success();
}

void close_input(InputFile& input) {
  // Leaves standard input open and skips -1, so a second call does nothing.
  if (input.fd > STDIN_FILENO) close(input.fd);
  input.fd = -1;
}
