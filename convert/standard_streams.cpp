#include "convert/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int standard_streams = 3;
bool was_closed[standard_streams];

}  // namespace

void hold_closed_standard_streams() {
  for (int fd = 0; fd < standard_streams; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one. A path-only descriptor can be neither read nor written.
    was_closed[fd] = open("/dev/null", O_PATH) == fd;
  }
}

bool standard_stream_was_closed(int fd) { return fd >= 0 && fd < standard_streams && was_closed[fd]; }
