/*
 * Opens a file or standard input and serves its bytes through read_input, which empties the kept
 * bytes in `ahead` before it reads the descriptor. peek_input fills `ahead` from a stream that
 * cannot be rewound. hold_input_whole and feed_input_whole both drain the input through
 * read_input, kept bytes first, and then put a new descriptor in its place: a temporary file, or a
 * pipe filled by a child process. close_input releases whichever descriptor is current and ends
 * the child.
 */
#include "convert/input_file.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "convert/standard_streams.h"

Status open_input(const std::string& path, InputFile& input) {
  input.path = path;
  if (path == "-" && standard_stream_was_closed(STDIN_FILENO)) {
    return failure("-: cannot read: standard input is closed");
  }
  input.fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) return failure(path + ": cannot open: " + std::strerror(errno));
  struct stat file_status {};
  if (fstat(input.fd, &file_status) != 0) {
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
  // A 1000-byte file already read up to byte 200 has size 800; a failed lseek counts as offset 0.
  input.size = input.regular ? file_status.st_size - std::max<off_t>(offset, 0) : 0;
  input.device = file_status.st_dev;
  input.inode = file_status.st_ino;
  return success();
}

namespace {

constexpr size_t copy_block_bytes = 65536;

// A pipe may return less than was asked, so this reads on until `count` is met; a smaller `got`
// with success means the end.
Status read_fd(InputFile& input, void* bytes, size_t count, size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t done = read(input.fd, static_cast<char*>(bytes) + got, count - got);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return failure(input.path + ": cannot read: " + std::strerror(errno));
    if (done == 0) break;
    got += size_t(done);
  }
  return success();
}

bool write_all(int fd, const uint8_t* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    ssize_t wrote = write(fd, bytes + done, count - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += size_t(wrote);
  }
  return true;
}

}  // namespace

Status read_input(InputFile& input, void* bytes, size_t count, size_t& got) {
  const size_t from_ahead = std::min(count, input.ahead.size() - input.ahead_read);
  if (from_ahead > 0) std::memcpy(bytes, input.ahead.data() + input.ahead_read, from_ahead);
  input.ahead_read += from_ahead;
  size_t rest = 0;
  Status status = read_fd(input, static_cast<char*>(bytes) + from_ahead, count - from_ahead, rest);
  got = from_ahead + rest;
  return status;
}

Status peek_input(InputFile& input, size_t count) {
  // Kept bytes that are still unread stay as they are, even when they are fewer than `count`.
  if (input.ahead_read < input.ahead.size()) return success();
  input.ahead.resize(count);
  input.ahead_read = 0;
  size_t got = 0;
  Status status = read_fd(input, input.ahead.data(), count, got);
  input.ahead.resize(got);
  return status;
}

Status hold_input_whole(InputFile& input) {
  const char* tmpdir = std::getenv("TMPDIR");
  const char* folder = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
  // O_TMPFILE gives the file no name, so it disappears once its descriptor is closed.
  const int held = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  const std::string cannot = input.path + ": cannot hold the stream in " + folder + " to read it: ";
  if (held < 0) return failure(cannot + std::strerror(errno));
  std::vector<uint8_t> block(copy_block_bytes);
  off_t size = 0;
  Status status = success();
  // `got` starts at 1 only to enter the loop; the read that returns 0 ends it.
  for (size_t got = 1; got > 0 && status.ok;) {
    status = read_input(input, block.data(), block.size(), got);
    if (status.ok && !write_all(held, block.data(), got)) status = failure(cannot + std::strerror(errno));
    size += off_t(got);
  }
  if (status.ok && lseek(held, 0, SEEK_SET) != 0) status = failure(cannot + std::strerror(errno));
  if (!status.ok) {
    close(held);
    return status;
  }
  // The old input is let go only after the copy is complete and rewound.
  close_input(input);
  input.fd = held;
  input.regular = true;
  input.size = size;
  input.ahead.clear();
  input.ahead_read = 0;
  return success();
}

void close_input(InputFile& input) {
  // Standard input is left open, and -1 is skipped, so closing twice does no harm.
  if (input.fd > STDIN_FILENO) close(input.fd);
  input.fd = -1;
  if (input.feeder > 0) {
    kill(input.feeder, SIGKILL);
    // Waiting collects the killed child, which would otherwise remain as a zombie.
    while (waitpid(input.feeder, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  input.feeder = -1;
}

Status feed_input_whole(InputFile& input) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return failure(input.path + ": cannot read: " + std::strerror(errno));
  const pid_t parent = getpid();
  const pid_t feeder = fork();
  if (feeder == 0) {
    // The child would inherit a break handler, which could unlink the temporary file its parent is
    // writing.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended before prctl took effect sends no death signal, so the child checks for
    // that itself.
    if (getppid() != parent) _exit(0);
    // With its own read end open, the child would block on a full pipe instead of failing once the
    // parent has closed its end.
    close(ends[0]);
    std::vector<uint8_t> block(copy_block_bytes);
    for (size_t got = 1; got > 0;) {
      if (!read_input(input, block.data(), block.size(), got).ok || !write_all(ends[1], block.data(), got)) _exit(1);
    }
    // _exit skips the exit handlers and buffered output copied from the parent.
    _exit(0);
  }
  const int error = errno;
  // The parent's copy of the write end must go, or its reads would never see the end of the pipe.
  close(ends[1]);
  if (feeder < 0) {
    close(ends[0]);
    return failure(input.path + ": cannot read: " + std::strerror(error));
  }
  close_input(input);
  input.fd = ends[0];
  input.feeder = feeder;
  input.ahead.clear();
  input.ahead_read = 0;
  return success();
}
