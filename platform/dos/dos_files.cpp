#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/file_replace.h"
#include "platform/dos/take_journal.h"

namespace {

constexpr int first_handle = 5;  // 0..4 are the standard devices
constexpr int handle_count = 20;

struct DosHandle {
  bool in_use;
  int fd;
  bool replacing;     // made by create_file: the new contents take the name's place at close
  bool new_file;      // no file had the name: a take cut short is kept as far as it goes
  bool write_failed;  // a write failed, leaving a gap: the close keeps the old file
  bool cut_short;     // the last write stored less than it was given: a full disk or size limit
  bool journaled;     // the take's file: kept on disk as it is recorded, until the program writes it
  FileReplacement replacement;
};

struct DosFiles {
  DosHandle handles[handle_count];
  bool abandon_at_exit;  // the exit hook is in place
  DosFileFaults faults;
  int read_calls;
  int write_calls;
  uint32_t bytes_written_total;
  char last_name[260];  // the name of the file last opened or created, for the host to show
} dos_files;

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

int free_slot() {
  int slot = first_handle;
  while (slot < handle_count && dos_files.handles[slot].in_use) ++slot;
  return slot;
}

// Opens without blocking on a FIFO and refuses anything but a regular file.
uint16_t open_host_file(const char* name, int flags, uint16_t& handle) {
  int slot = free_slot();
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
  dos_files.handles[slot] = {true, fd, false, false, false, false, false, {}};
  std::snprintf(dos_files.last_name, sizeof dos_files.last_name, "%s", name);
  handle = uint16_t(slot);
  return 0;
}

DosHandle* open_handle(uint16_t handle) {
  return handle < handle_count && dos_files.handles[handle].in_use ? &dos_files.handles[handle] : nullptr;
}

// Leaves the old file as it was and frees the handle.
void abandon_or_close(DosHandle& open) {
  if (open.replacing) {
    if (open.journaled) take_journal_end();
    replacement_abandon(open.replacement);
  } else {
    ::close(open.fd);
  }
  open.in_use = false;
}

// However the program ends, a file being replaced is left as it was, not half-written.
void abandon_open_replacements() {
  for (DosHandle& open : dos_files.handles) {
    if (open.in_use && open.replacing) abandon_or_close(open);
  }
}

bool span_inside_memory(FarPointer buffer, uint16_t count) { return far_linear(buffer) + count <= memory_size_bytes; }

}  // namespace

void dos_files_reset() {
  for (DosHandle& open : dos_files.handles) {
    if (open.in_use) abandon_or_close(open);
  }
  dos_files.faults = {};
  dos_files.read_calls = dos_files.write_calls = 0;
  dos_files.bytes_written_total = 0;
  dos_files.last_name[0] = '\0';
}

const char* dos_files_last_name() { return dos_files.last_name; }

void dos_files_set_faults(const DosFileFaults& faults) {
  dos_files.faults = faults;
  dos_files.read_calls = dos_files.write_calls = 0;
  dos_files.bytes_written_total = 0;
}

uint16_t create_file(const char* name, uint16_t attributes, uint16_t& handle) {
  (void)attributes;  // only normal files are made; the host keeps its own permissions
  int slot = free_slot();
  if (slot == handle_count) return dos_error_too_many_open_files;
  // The old file stays whole until close: its replacement is written beside it.
  DosHandle& open = dos_files.handles[slot];
  if (int error = replacement_begin(name, NonRegularTarget::refuse, open.replacement)) return dos_error_of_errno(error);
  if (!dos_files.abandon_at_exit) dos_files.abandon_at_exit = std::atexit(abandon_open_replacements) == 0;
  open.in_use = true;
  open.fd = open.replacement.fd;
  open.replacing = true;
  open.new_file = open.replacement.target_fd < 0;
  open.write_failed = false;
  open.cut_short = false;
  // A second take begun before the first is closed is the one journaled.
  for (DosHandle& other : dos_files.handles) other.journaled = false;
  take_journal_begin(open.replacement, name);
  open.journaled = true;
  std::snprintf(dos_files.last_name, sizeof dos_files.last_name, "%s", name);
  handle = uint16_t(slot);
  return 0;
}

uint16_t open_file(const char* name, uint16_t access, uint16_t& handle) {
  if (access != 0) return dos_error_access_denied;  // only read-only access is offered
  return open_host_file(name, O_RDONLY, handle);
}

uint16_t read_file(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& bytes_read) {
  DosHandle* open = open_handle(handle);
  if (!open) return dos_error_invalid_handle;
  if (!span_inside_memory(buffer, count)) return dos_error_access_denied;
  if (++dos_files.read_calls == dos_files.faults.failing_read_call) return dos_error_access_denied;
  uint8_t* at = &machine.memory[far_linear(buffer)];
  uint32_t done = 0;
  while (done < count) {
    ssize_t got = ::read(open->fd, at + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return dos_error_access_denied;
    if (got == 0) break;
    done += uint32_t(got);
  }
  bytes_read = uint16_t(done);
  return 0;
}

uint16_t write_file(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& bytes_written) {
  DosHandle* open = open_handle(handle);
  if (!open) return dos_error_invalid_handle;
  if (!span_inside_memory(buffer, count)) return dos_error_access_denied;
  if (open->journaled) take_journal_stop();  // the take's own writes find the journal's bytes
  const DosFileFaults& faults = dos_files.faults;
  ++dos_files.write_calls;
  if (dos_files.write_calls == 1 && faults.before_first_write) faults.before_first_write();
  if (dos_files.write_calls == faults.failing_write_call) {
    open->write_failed = true;
    return dos_error_access_denied;
  }
  uint32_t room = count;
  if (faults.full_disk_from_write_call && dos_files.write_calls >= faults.full_disk_from_write_call) room = 0;
  if (faults.disk_free_bytes) {
    uint32_t left = faults.disk_free_bytes - dos_files.bytes_written_total;
    if (left < room) room = left;
  }
  const uint8_t* at = &machine.memory[far_linear(buffer)];
  uint32_t done = 0;
  while (done < room) {
    ssize_t put = ::write(open->fd, at + done, room - done);
    if (put < 0 && errno == EINTR) continue;
    // A full disk, or the file-size limit reached, is a short count, not an error.
    if (put < 0 && (errno == ENOSPC || errno == EFBIG)) break;
    if (put < 0) {
      open->write_failed = true;
      return dos_error_access_denied;
    }
    done += uint32_t(put);
  }
  open->cut_short = done < count;
  dos_files.bytes_written_total += done;
  bytes_written = uint16_t(done);
  return 0;
}

uint16_t close_file(uint16_t handle) {
  DosHandle* open = open_handle(handle);
  if (!open) return dos_error_invalid_handle;
  if (!open->replacing) {
    open->in_use = false;
    return ::close(open->fd) == 0 ? 0 : dos_error_access_denied;
  }
  // Contents that are not all there never take the old file's place; but where there was none,
  // the start of a take that the disk or the size limit cut short is a shorter sound.
  struct stat written;
  bool keep_the_start = open->new_file && fstat(open->fd, &written) == 0 && written.st_size > 0;
  if (open->write_failed || (open->cut_short && !keep_the_start)) {
    // Cut short by a full disk, the file is a valid shorter sound: kept beside the old one.
    if (open->journaled && !open->write_failed && take_journal_keep()) open->replacement.temp_path[0] = 0;
    abandon_or_close(*open);
    return dos_error_access_denied;
  }
  if (open->journaled) take_journal_stop();
  // The take exists nowhere else: a target that cannot take it (a copy with no room) leaves it.
  int error = replacement_commit(open->replacement, FailedCommit::keep_new);
  if (open->journaled) take_journal_end();
  open->in_use = false;
  if (error && open->replacement.temp_path[0]) {
    std::fprintf(stderr, "%s: %s: %s; the whole take is kept in %s\n", program_invocation_short_name,
                 dos_files.last_name, std::strerror(error), open->replacement.temp_path);
  }
  return error == 0 ? 0 : dos_error_access_denied;
}
