/*
 * Carries bytes to standard output or to a file through a FileReplacement. begin_output chooses
 * the descriptor, write_output fills it, and then either finish_output commits the replacement or
 * abandon_output drops it. While a temporary file is being written, its path is registered for
 * removal on a break.
 */
#include "convert/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/break_removal.h"

namespace {

Status output_failure(const OutputFile& output, int error) {
  return failure(output.path + ": cannot write: " + std::strerror(error));
}

// A character device such as /dev/null is a stream, not stored data: reading and writing it at
// once loses nothing.
bool is_the_input(const struct stat& file_status, const InputFile& input) {
  return file_status.st_dev == input.device && file_status.st_ino == input.inode && !S_ISCHR(file_status.st_mode);
}

}  // namespace

Status begin_output(const std::string& path, const InputFile& input, OutputFile& output) {
  output.path = path;
  struct stat file_status {};
  // stat follows symbolic links, so a link to the input is recognised by device and inode; a path
  // that cannot be examined counts as not existing.
  const bool exists = path == "-" ? fstat(STDOUT_FILENO, &file_status) == 0 : stat(path.c_str(), &file_status) == 0;
  if (exists && is_the_input(file_status, input)) {
    return failure(path + ": is the input " + input.path + ": name another output");
  }
  if (path == "-") {
    output.fd = STDOUT_FILENO;
    return success();
  }
  int error = replacement_begin(path.c_str(), NonRegularTarget::write_in_place, output.replacement);
  if (error != 0) return output_failure(output, error);
  output.fd = output.replacement.fd;
  output.replacing = !output.replacement.in_place;
  // An output written in place has no temporary file to remove.
  if (output.replacing) break_removal_set(output.replacement.temp_path);
  return success();
}

Status write_output(OutputFile& output, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t written = write(output.fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as a full disk.
    if (written <= 0) return output_failure(output, written < 0 ? errno : ENOSPC);
    next += written;
    count -= size_t(written);
  }
  return success();
}

Status finish_output(OutputFile& output) {
  if (output.path == "-") return success();
  break_removal_set(nullptr);
  int error = replacement_commit(output.replacement);
  // Cleared whether or not the commit succeeded, as the descriptor is not to be used after it.
  output.fd = -1;
  if (error == 0) return success();
  Status status = output_failure(output, error);
  // A path still set after a failed commit names the file holding the new contents, so the message
  // passes it on.
  if (output.replacement.temp_path[0]) {
    status.message += std::string("; the whole new contents are kept in ") + output.replacement.temp_path;
  }
  return status;
}

void abandon_output(OutputFile& output) {
  break_removal_set(nullptr);
  if (output.path != "-") replacement_abandon(output.replacement);
  output.fd = -1;
}
