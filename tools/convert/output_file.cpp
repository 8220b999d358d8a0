/*
 * Writes a file under a temporary name and gives it its real name at the end. The calls go
 * `begin_output`, `write_output` as often as needed, then `finish_output`, or `abandon_output` to
 * give up. `fd` and `temp_path` record what is still to be cleaned up, and each is reset once that
 * is settled.
 */
#include "tools/convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Status output_failure(const OutputFile& output, int error) {
  return failure(output.path + ": cannot write: " + std::strerror(error));
}

// The permissions a plainly created file would get; mkstemp makes it private to the user.
mode_t created_file_mode() {
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Status begin_output(const std::string& path, OutputFile& output) {
  output.path = path;
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return output_failure(output, EISDIR);
  // For "out/a.wav" this is "out/.a.wav.XXXXXX": the same directory, because a rename cannot cross
  // file systems.
  std::string temp_path = directory + "." + name + ".XXXXXX";
  int fd = mkstemp(temp_path.data());
  if (fd < 0) return output_failure(output, errno);
  output.temp_path = temp_path;
  output.fd = fd;
  if (fchmod(fd, created_file_mode()) != 0) {
    // Saved first, as the cleanup may change `errno`.
    int error = errno;
    abandon_output(output);
    return output_failure(output, error);
  }
  return success();
}

Status write_output(OutputFile& output, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(output.fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a full disk, or the loop would never end.
    if (written <= 0) return output_failure(output, written < 0 ? errno : ENOSPC);
    bytes += written;
    count -= size_t(written);
  }
  return success();
}

Status finish_output(OutputFile& output) {
  int error = 0;
  if (fsync(output.fd) != 0) error = errno;
  if (close(output.fd) != 0 && error == 0) error = errno;
  // Cleared even when `close` failed, so that `abandon_output` does not close it again.
  output.fd = -1;
  if (error == 0 && std::rename(output.temp_path.c_str(), output.path.c_str()) != 0) error = errno;
  if (error != 0) {
    abandon_output(output);
    return output_failure(output, error);
  }
  output.temp_path.clear();
  return success();
}

void abandon_output(OutputFile& output) {
  if (output.fd >= 0) close(output.fd);
  output.fd = -1;
  if (!output.temp_path.empty()) unlink(output.temp_path.c_str());
  output.temp_path.clear();
}
