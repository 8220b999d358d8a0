#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int symlink_hops_max = 40;  // as the kernel's own limit, before ELOOP
constexpr char temp_name[] = ".sampler8-XXXXXX.part";
constexpr int temp_suffix_length = 5;  // ".part", kept by mkostemps

bool copy_text(char* to, const char* from) {
  size_t length = std::strlen(from);
  if (length >= PATH_MAX) return false;
  std::memcpy(to, from, length + 1);
  return true;
}

// The folder part of `path` with its slash ("" for a bare name), into `folder`.
void folder_of(const char* path, char* folder) {
  const char* slash = std::strrchr(path, '/');
  size_t length = slash ? size_t(slash - path) + 1 : 0;
  std::memcpy(folder, path, length);
  folder[length] = 0;
}

// Follows symlinks from `name` to the file that is really written, which need not exist yet
// (a dangling link names the file to create).
int resolve_target(const char* name, char* target) {
  if (!copy_text(target, name)) return ENAMETOOLONG;
  for (int hop = 0; hop < symlink_hops_max; ++hop) {
    struct stat info;
    if (lstat(target, &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    char link[PATH_MAX];
    ssize_t length = readlink(target, link, sizeof link - 1);
    if (length < 0) return errno;
    link[length] = 0;
    char next[PATH_MAX];
    folder_of(target, next);
    if (link[0] == '/') next[0] = 0;
    if (std::strlen(next) + size_t(length) >= PATH_MAX) return ENAMETOOLONG;
    std::strcat(next, link);
    std::strcpy(target, next);
  }
  return ELOOP;
}

mode_t created_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary file in `folder` ("" for the current one), readable only by its maker until the
// commit sets its mode.
int make_temp(const char* folder, char* temp_path) {
  if (std::strlen(folder) + sizeof temp_name > PATH_MAX) return -1;
  std::strcpy(temp_path, folder);
  std::strcat(temp_path, temp_name);
  return mkostemps(temp_path, temp_suffix_length, O_CLOEXEC);
}

int temp_folder_elsewhere(char* folder) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (!tmpdir || !tmpdir[0] || std::strlen(tmpdir) + 2 > PATH_MAX) tmpdir = "/tmp";
  std::strcpy(folder, tmpdir);
  std::strcat(folder, "/");
  return 0;
}

int write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t put = write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes += put;
    count -= size_t(put);
  }
  return 0;
}

// The new contents, complete in the temporary file, copied over the target's own bytes.
int copy_into_target(FileReplacement& replacement) {
  if (lseek(replacement.fd, 0, SEEK_SET) != 0) return errno;
  if (ftruncate(replacement.target_fd, 0) != 0) return errno;
  char block[65536];
  for (;;) {
    ssize_t got = read(replacement.fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    if (int error = write_all(replacement.target_fd, block, size_t(got))) return error;
  }
  return fsync(replacement.target_fd) == 0 ? 0 : errno;
}

// Best effort: the rename itself reaches the disk with its folder.
void sync_folder(const char* path) {
  char folder[PATH_MAX];
  folder_of(path, folder);
  int fd = open(folder[0] ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void clear(FileReplacement& replacement) {
  replacement.fd = -1;
  replacement.target_fd = -1;
  replacement.in_place = false;
  replacement.mode = 0;
  replacement.target_path[0] = 0;
  replacement.temp_path[0] = 0;
}

int close_checked(int& fd) {
  int error = close(fd) == 0 ? 0 : errno;
  fd = -1;
  return error;
}

}  // namespace

int replacement_begin(const char* name, NonRegularTarget non_regular, FileReplacement& replacement) {
  FileReplacement next;
  clear(next);
  if (!name[0]) return ENOENT;
  if (int error = resolve_target(name, next.target_path)) return error;

  struct stat info;
  bool exists = stat(next.target_path, &info) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  if (exists && !S_ISREG(info.st_mode)) {
    if (non_regular == NonRegularTarget::refuse) return EACCES;
    next.fd = open(next.target_path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (next.fd < 0) return errno;
    next.in_place = true;
    replacement = next;
    return 0;
  }

  bool copy_back = false;
  if (exists) {
    // Whoever may not write the file may not replace it, whatever its folder allows.
    next.target_fd = open(next.target_path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (next.target_fd < 0) return errno;
    next.mode = info.st_mode & 07777;
    copy_back = info.st_nlink > 1;  // a rename would detach the other names
  } else {
    next.mode = created_file_mode();
  }

  char folder[PATH_MAX];
  folder_of(next.target_path, folder);
  if (!copy_back) next.fd = make_temp(folder, next.temp_path);
  if (next.fd < 0 && exists && (copy_back || errno == EACCES || errno == EPERM)) {
    copy_back = true;
    temp_folder_elsewhere(folder);
    next.fd = make_temp(folder, next.temp_path);
  }
  if (next.fd < 0) {
    int error = errno;
    if (next.target_fd >= 0) close(next.target_fd);
    return error;
  }
  if (!copy_back) {
    close(next.target_fd);
    next.target_fd = -1;
    if (exists && (info.st_uid != geteuid() || info.st_gid != getegid())) {
      // Kept where the user may: root replacing another user's file.
      if (fchown(next.fd, info.st_uid, info.st_gid) != 0) {
      }
    }
  }
  replacement = next;
  return 0;
}

int replacement_commit(FileReplacement& replacement) {
  if (replacement.fd < 0) return EBADF;
  if (replacement.in_place) {
    int error = close_checked(replacement.fd);
    clear(replacement);
    return error;
  }
  bool copy_back = replacement.target_fd >= 0;
  int error = 0;
  if (!copy_back && fchmod(replacement.fd, replacement.mode) != 0) error = errno;
  if (!error && fsync(replacement.fd) != 0) error = errno;
  if (!error && copy_back) {
    error = copy_into_target(replacement);
    if (int closed = close_checked(replacement.target_fd); !error) error = closed;
    // The target may be part-written now: the whole new contents stay in the temporary file.
    if (error) replacement.temp_path[0] = 0;
  }
  if (int closed = close_checked(replacement.fd); !error) error = closed;
  if (!error && !copy_back) {
    if (rename(replacement.temp_path, replacement.target_path) != 0) {
      error = errno;
    } else {
      replacement.temp_path[0] = 0;
      sync_folder(replacement.target_path);
    }
  }
  replacement_abandon(replacement);
  return error;
}

void replacement_abandon(FileReplacement& replacement) {
  if (replacement.fd >= 0) close(replacement.fd);
  if (replacement.target_fd >= 0) close(replacement.target_fd);
  if (replacement.temp_path[0]) unlink(replacement.temp_path);
  clear(replacement);
}
