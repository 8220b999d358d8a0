#include "files/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Why a write to standard output failed first; a failure while the text was being buffered
// leaves only its mark, and EIO stands for it.
int first_error = 0;

void keep_error(int error) {
  if (first_error == 0) first_error = error != 0 ? error : EIO;
}

}  // namespace

void flush_standard_output() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) keep_error(errno);
}

bool close_standard_output(const char* program) {
  flush_standard_output();
  errno = 0;
  if (std::fclose(stdout) != 0) keep_error(errno);
  if (first_error == 0) return true;
  std::fprintf(stderr, "%s: standard output: cannot write: %s\n", program, std::strerror(first_error));
  return false;
}
