/*
 * Gives the program DOS-style file calls on top of the host's POSIX files: small handles index a
 * table of host descriptors, and data moves straight between those descriptors and the emulated
 * memory. Opening and creating share one path that fills a table slot; reading, writing and
 * closing look the slot up again. Calls return 0 or a DOS error code and pass results through
 * reference parameters. Injected faults can make a chosen transfer fail or a disk run full.
 * dos_files_reset has to come before the first open, because a zeroed table entry counts as taken.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int first_handle = 5;  // 0..4 are the standard devices
constexpr int handle_count = 20;

struct DosFiles {
  int host_fd[handle_count];  // -1: the handle is free
  DosFileFaults faults;
  int read_calls;
  int write_calls;
  uint32_t bytes_written_total;
  char last_name[260];  // the name of the file last opened or created, for the host to show
} dos_files;

// Errors without a case of their own, such as EACCES or EISDIR, come out as access denied.
uint16_t dos_error_of_errno(int error) {
  switch (error) {
    case ENOENT:
      return dos_error_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error_path_not_found;
    case EMFILE:
    case ENFILE:
      return dos_error_too_many_open_files;
    default:
      return dos_error_access_denied;
  }
}

// Opens without blocking on a FIFO and refuses anything but a regular file.
uint16_t open_host_file(const char* name, int flags, uint16_t& handle) {
  // The lowest free slot from 5 to 19 is taken, so at most 15 files are open at once. A full table
  // is refused before the host is touched, so a create that fails here truncates nothing.
  int slot = first_handle;
  while (slot < handle_count && dos_files.host_fd[slot] >= 0) ++slot;
  if (slot == handle_count) return dos_error_too_many_open_files;
  if (!name[0]) return dos_error_file_not_found;
  int fd = ::open(name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return dos_error_of_errno(errno);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return dos_error_access_denied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  dos_files.host_fd[slot] = fd;
  std::snprintf(dos_files.last_name, sizeof dos_files.last_name, "%s", name);
  handle = uint16_t(slot);
  return 0;
}

// Handles 0 to 4 are never given out by an open, so they give -1 just as free or out-of-range ones
// do.
int host_fd_of(uint16_t handle) { return handle < handle_count ? dos_files.host_fd[handle] : -1; }

bool span_inside_memory(FarPointer buffer, uint16_t count) { return far_linear(buffer) + count <= memory_size_bytes; }

}  // namespace

void dos_files_reset() {
  for (int& fd : dos_files.host_fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  dos_files.faults = {};
  dos_files.read_calls = dos_files.write_calls = 0;
  dos_files.bytes_written_total = 0;
  dos_files.last_name[0] = '\0';
}

const char* dos_files_last_name() { return dos_files.last_name; }

// The counts restart here, so the call numbers and free bytes in the faults are measured from this
// moment.
void dos_files_set_faults(const DosFileFaults& faults) {
  dos_files.faults = faults;
  dos_files.read_calls = dos_files.write_calls = 0;
  dos_files.bytes_written_total = 0;
}

uint16_t create_file(const char* name, uint16_t attributes, uint16_t& handle) {
  (void)attributes;  // only normal files are made; the host keeps its own permissions
  return open_host_file(name, O_WRONLY | O_CREAT | O_TRUNC, handle);
}

uint16_t open_file(const char* name, uint16_t access, uint16_t& handle) {
  if (access != 0) return dos_error_access_denied;  // only read-only access is offered
  return open_host_file(name, O_RDONLY, handle);
}

uint16_t read_file(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& bytes_read) {
  int fd = host_fd_of(handle);
  if (fd < 0) return dos_error_invalid_handle;
  if (!span_inside_memory(buffer, count)) return dos_error_access_denied;
  // Only calls that passed the handle and memory checks are counted, from 1, so a fault number of
  // 0 never matches.
  if (++dos_files.read_calls == dos_files.faults.failing_read_call) return dos_error_access_denied;
  uint8_t* at = &machine.memory[far_linear(buffer)];
  uint32_t done = 0;
  // Short host reads are joined until the count is met; end of file gives a smaller count, or 0,
  // with success.
  while (done < count) {
    ssize_t got = ::read(fd, at + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return dos_error_access_denied;
    if (got == 0) break;
    done += uint32_t(got);
  }
  bytes_read = uint16_t(done);
  return 0;
}

uint16_t write_file(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& bytes_written) {
  int fd = host_fd_of(handle);
  if (fd < 0) return dos_error_invalid_handle;
  if (!span_inside_memory(buffer, count)) return dos_error_access_denied;
  const DosFileFaults& faults = dos_files.faults;
  ++dos_files.write_calls;
  if (dos_files.write_calls == faults.failing_write_call) return dos_error_access_denied;
  uint32_t room = count;
  if (faults.full_disk_from_write_call && dos_files.write_calls >= faults.full_disk_from_write_call) room = 0;
  if (faults.disk_free_bytes) {
    // With 1000 bytes free and 900 written, a 512-byte request stores 100 and succeeds with that
    // short count. The total restarts with the faults and each write is capped here, so the
    // subtraction cannot wrap.
    uint32_t left = faults.disk_free_bytes - dos_files.bytes_written_total;
    if (left < room) room = left;
  }
  const uint8_t* at = &machine.memory[far_linear(buffer)];
  uint32_t done = 0;
  while (done < room) {
    ssize_t put = ::write(fd, at + done, room - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == ENOSPC) break;  // a full disk is a short count, not an error
    if (put < 0) return dos_error_access_denied;
    done += uint32_t(put);
  }
  dos_files.bytes_written_total += done;
  bytes_written = uint16_t(done);
  return 0;
}

uint16_t close_file(uint16_t handle) {
  int fd = host_fd_of(handle);
  if (fd < 0) return dos_error_invalid_handle;
  // The slot is freed first, so the handle is gone even when the host's close reports an error.
  dos_files.host_fd[handle] = -1;
  return ::close(fd) == 0 ? 0 : dos_error_access_denied;
}
