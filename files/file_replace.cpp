#include "files/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int symlink_hops_max = 40;  // as the kernel's own limit, before ELOOP
constexpr char temp_prefix[] = ".sampler8-";
constexpr char temp_name[] = ".sampler8-XXXXXX.part";
constexpr int temp_suffix_length = 5;  // ".part", kept by mkostemps
constexpr int temp_attempts = 3;
constexpr int reported_leftovers_max = 16;

// The leftovers named on stderr so far, each named once.
struct Leftover {
  dev_t device;
  ino_t inode;
};
struct Sweeps {
  Leftover reported[reported_leftovers_max];
  int reported_count;
} sweeps;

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

// The kernel's rule for a symlink in a sticky folder that anyone may write, such as /tmp: it is
// followed only when it is the user's own or the folder owner's, so that a link planted there by
// another user cannot steer a write to a file of the user's. Read with readlink, a link escapes
// that rule unless it is kept here.
bool may_follow(const char* link_path, const struct stat& link) {
  char folder[PATH_MAX];
  folder_of(link_path, folder);
  struct stat info;
  if (stat(folder[0] ? folder : ".", &info) != 0) return false;
  bool open_to_all = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
  return !open_to_all || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

// Follows symlinks from `name` to the file that is really written, which need not exist yet
// (a dangling link names the file to create).
int resolve_target(const char* name, char* target) {
  if (!copy_text(target, name)) return ENAMETOOLONG;
  for (int hop = 0; hop < symlink_hops_max; ++hop) {
    struct stat info;
    if (lstat(target, &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (!may_follow(target, info)) return EACCES;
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

bool is_temp_name(const char* name) {
  size_t length = std::strlen(name);
  return length == sizeof temp_name - 1 && std::strncmp(name, temp_prefix, sizeof temp_prefix - 1) == 0 &&
         std::strcmp(name + length - temp_suffix_length, ".part") == 0;
}

void report_leftover(const char* folder, const char* name, const struct stat& info) {
  for (int i = 0; i < sweeps.reported_count; ++i) {
    if (sweeps.reported[i].device == info.st_dev && sweeps.reported[i].inode == info.st_ino) return;
  }
  if (sweeps.reported_count < reported_leftovers_max) {
    sweeps.reported[sweeps.reported_count++] = {info.st_dev, info.st_ino};
  }
  std::fprintf(stderr, "%s: %s%s: %lld bytes left by a save that did not finish; kept until you remove it\n",
               program_invocation_short_name, folder, name, (long long)info.st_size);
}

// A temporary file of this user's that no live run holds locked was left by a kill: removed if
// empty, else named.
void sweep_leftover(int folder_fd, const char* folder, const char* name) {
  struct stat info;
  if (fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return;
  int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
    if (info.st_size == 0) {
      unlinkat(folder_fd, name, 0);
    } else {
      report_leftover(folder, name, info);
    }
  }
  close(fd);
}

// `folder` is "" for the working folder, or ends in a slash.
void sweep_folder(const char* folder) {
  DIR* dir = opendir(folder[0] ? folder : ".");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (is_temp_name(entry->d_name)) sweep_leftover(dirfd(dir), folder, entry->d_name);
  }
  closedir(dir);
}

// A temporary file in `folder` ("" for the current one), readable only by its maker until the
// commit sets its mode, and locked while it is open. One that a sweep caught before the lock
// was taken is given up for another.
int make_temp(const char* folder, char* temp_path) {
  if (std::strlen(folder) + sizeof temp_name > PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  sweep_folder(folder);
  for (int attempt = 0; attempt < temp_attempts; ++attempt) {
    std::strcpy(temp_path, folder);
    std::strcat(temp_path, temp_name);
    int fd = mkostemps(temp_path, temp_suffix_length, O_CLOEXEC);
    if (fd < 0) return -1;
    // Where the file system has no locks, no sweep can take the file either.
    bool swept = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat info;
    if (!swept && fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

void temp_folder_elsewhere(char* folder) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (!tmpdir || !tmpdir[0] || std::strlen(tmpdir) + 2 > PATH_MAX) tmpdir = "/tmp";
  std::strcpy(folder, tmpdir);
  std::strcat(folder, "/");
}

// The old file's extended attributes, its access control list among them. Set after the mode,
// which would cut the list's mask down to the group bits; capabilities stay behind, as writing
// to the file itself would drop them.
#ifdef __linux__
void copy_attributes(int from, int to) {
  constexpr size_t attribute_bytes_max = 65536;  // the kernel's limit on a list and on a value
  char names[attribute_bytes_max];
  char value[attribute_bytes_max];
  ssize_t length = flistxattr(from, names, sizeof names);
  for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names + at)) + 1) {
    const char* name = names + at;
    if (std::strcmp(name, "security.capability") == 0) continue;
    ssize_t size = fgetxattr(from, name, value, sizeof value);
    if (size >= 0) fsetxattr(to, name, value, size_t(size), 0);
  }
}
#else
void copy_attributes(int, int) {}
#endif

// Best effort: the rename itself reaches the disk with its folder.
void sync_folder(const char* path) {
  char folder[PATH_MAX];
  folder_of(path, folder);
  int fd = open(folder[0] ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int write_all_at(int fd, const char* bytes, size_t count, off_t at) {
  while (count > 0) {
    ssize_t put = pwrite(fd, bytes, count, at);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes += put;
    count -= size_t(put);
    at += put;
  }
  return 0;
}

bool names_the_file(const char* path, int fd) {
  struct stat named, held;
  return stat(path, &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Room for `size` bytes in the file, taken before its bytes are touched, so that a full disk
// leaves it as it was. (The file-size limit let the temporary file reach that size.) A file
// system that cannot reserve is written all the same.
#ifdef __linux__
int reserve(int fd, off_t size) {
  if (size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}
#else
int reserve(int, off_t) { return 0; }
#endif

// The mode and attributes the new file takes in the target's place, flushed with its contents.
int dress_as_target(FileReplacement& replacement) {
  if (fchmod(replacement.fd, replacement.mode) != 0) return errno;
  if (replacement.target_fd >= 0) copy_attributes(replacement.target_fd, replacement.fd);
  return fsync(replacement.fd) == 0 ? 0 : errno;
}

// The new contents, complete in the temporary file, copied over the target's own bytes. From
// the first byte copied, or once the name no longer leads to the file held open (it was removed
// or moved during the take), the temporary file is all there is of them: `kept` then tells the
// commit to leave it should this fail. A name left free is given the temporary file.
int copy_into_target(FileReplacement& replacement, bool& kept) {
  kept = true;
  if (!names_the_file(replacement.target_path, replacement.target_fd)) {
    if (int error = dress_as_target(replacement)) return error;
    if (link(replacement.temp_path, replacement.target_path) != 0) return errno;
    sync_folder(replacement.target_path);
    return 0;
  }
  kept = false;
  struct stat info;
  if (fsync(replacement.fd) != 0 || fstat(replacement.fd, &info) != 0) return errno;
  if (int error = reserve(replacement.target_fd, info.st_size)) return error;
  kept = true;
  char block[65536];
  for (off_t at = 0;;) {
    ssize_t got = pread(replacement.fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    if (int error = write_all_at(replacement.target_fd, block, size_t(got), at)) return error;
    at += got;
  }
  if (ftruncate(replacement.target_fd, info.st_size) != 0) return errno;
  return fsync(replacement.target_fd) == 0 ? 0 : errno;
}

// Puts the new contents in the target's place: by a rename where the folder allows one, else by
// the copy.
int put_in_place(FileReplacement& replacement, bool& kept) {
  kept = false;
  if (replacement.copy_into) return copy_into_target(replacement, kept);
  if (int error = dress_as_target(replacement)) return error;
  if (rename(replacement.temp_path, replacement.target_path) == 0) {
    replacement.temp_path[0] = 0;
    sync_folder(replacement.target_path);
    return 0;
  }
  if (replacement.target_fd < 0) return errno;
  // A sticky folder lets only a file's owner rename over it, though others may write it. The
  // copy's source need not show the target's permissions.
  fchmod(replacement.fd, 0600);
  return copy_into_target(replacement, kept);
}

void clear(FileReplacement& replacement) {
  replacement.fd = -1;
  replacement.target_fd = -1;
  replacement.in_place = false;
  replacement.copy_into = false;
  replacement.mode = 0;
  replacement.target_path[0] = 0;
  replacement.temp_path[0] = 0;
}

// Closes what is open, and removes the temporary file or leaves it, named, for the user.
void release(FileReplacement& replacement, bool keep_temp) {
  if (replacement.fd >= 0) close(replacement.fd);
  if (replacement.target_fd >= 0) close(replacement.target_fd);
  replacement.fd = replacement.target_fd = -1;
  if (keep_temp) return;
  if (replacement.temp_path[0]) unlink(replacement.temp_path);
  clear(replacement);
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
  // A link's text need not name its file: /proc/self/fd/N of a removed file reads "... (deleted)",
  // which may be another file altogether. The name is followed only to the file it opens.
  struct stat named;
  if (stat(name, &named) == 0 && (!exists || named.st_dev != info.st_dev || named.st_ino != info.st_ino)) {
    return EACCES;
  }
  if (exists && S_ISDIR(info.st_mode)) return EISDIR;
  if (exists && !S_ISREG(info.st_mode)) {
    if (non_regular == NonRegularTarget::refuse) return EACCES;
    next.fd = open(next.target_path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (next.fd < 0) return errno;
    next.in_place = true;
    replacement = next;
    return 0;
  }

  if (exists) {
    // Whoever may not write the file may not replace it, whatever its folder allows; whoever
    // may, can, whatever its folder allows, by the copy.
    next.target_fd = open(next.target_path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (next.target_fd < 0) return errno;
    next.mode = info.st_mode & 07777;
  } else {
    next.mode = created_file_mode();
  }

  char folder[PATH_MAX];
  folder_of(next.target_path, folder);
  next.fd = make_temp(folder, next.temp_path);
  if (next.fd < 0 && exists && (errno == EACCES || errno == EPERM)) {
    next.copy_into = true;
    temp_folder_elsewhere(folder);
    next.fd = make_temp(folder, next.temp_path);
  }
  if (next.fd < 0) {
    int error = errno;
    if (next.target_fd >= 0) close(next.target_fd);
    return error;
  }
  if (exists && !next.copy_into && (info.st_uid != geteuid() || info.st_gid != getegid())) {
    // Kept where the user may: root replacing another user's file.
    if (fchown(next.fd, info.st_uid, info.st_gid) != 0) {
    }
  }
  replacement = next;
  return 0;
}

int replacement_commit(FileReplacement& replacement, FailedCommit on_failure) {
  if (replacement.fd < 0) return EBADF;
  if (replacement.in_place) {
    int error = close(replacement.fd) == 0 ? 0 : errno;
    clear(replacement);
    return error;
  }
  bool kept = false;
  int error = put_in_place(replacement, kept);
  release(replacement, error != 0 && (kept || on_failure == FailedCommit::keep_new));
  return error;
}

void replacement_abandon(FileReplacement& replacement) {
  if (replacement.fd < 0 && replacement.target_fd < 0) return;  // a file left for the user stays
  release(replacement, false);
}

void replacement_sweep_leftovers() {
  char folder[PATH_MAX];
  temp_folder_elsewhere(folder);
  sweep_folder("");
  sweep_folder(folder);
}
