#include "files/take_register.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/shown_name.h"
#include "files/user_folder.h"

namespace {

constexpr char entry_magic[] = "sampler8 take 1";
constexpr char entry_prefix[] = "take-";
constexpr char entry_pattern[] = ".take-XXXXXX";  // made hidden, then renamed without the dot
constexpr size_t entry_bytes_max = 3 * PATH_MAX + 256;
constexpr size_t file_name_bytes_max = 255;
constexpr size_t extension_bytes_max = 16;  // a longer tail after a dot is no extension
constexpr int recovered_name_attempts = 100;
constexpr size_t header_bytes = 16;
constexpr double timer_hz = 1193182.0;
constexpr unsigned period_clocks_of_rate_0 = 257;  // rate code r: one sample every 257 - r clocks

bool copy_text(char* to, const char* from, size_t capacity) {
  size_t length = std::strlen(from);
  if (length >= capacity) return false;
  std::memcpy(to, from, length + 1);
  return true;
}

// The register's folder, made if need be (private to the user). Gives 0 or an errno value: EACCES
// for a folder of someone else's, or one that others may write.
int register_folder(char* folder) {
  if (int error = user_folder_make("XDG_STATE_HOME", ".local/state", folder)) return error;
  // An entry planted by someone else would move and set the mode of any of the user's files.
  struct stat info;
  if (stat(folder, &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 ? 0 : EACCES;
}

void sync_path(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void folder_of(const char* path, char* folder) {
  const char* slash = std::strrchr(path, '/');
  size_t length = slash ? size_t(slash - path) : 0;
  std::memcpy(folder, path, length);
  folder[length] = 0;
  if (length == 0) std::strcpy(folder, "/");
}

const char* base_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// How far `length` bytes of `text` may be cut without splitting a UTF-8 character.
size_t cut_at_character(const char* text, size_t length) {
  while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

// Moves `from` to `to` unless `to` exists. Gives 0 or an errno value.
int move_unless_taken(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A system or file system without that rename: a link, which refuses a taken name too.
  if (link(from, to) != 0) return errno;
  unlink(from);
  return 0;
}

// Gives the temporary file a free recovered name in `folder`; 0 or an errno value.
int keep_in(const TakeEntry& entry, const char* folder, const std::tm& when, char* kept) {
  for (int attempt = 1; attempt <= recovered_name_attempts; ++attempt) {
    char name[file_name_bytes_max + 1];
    if (!recovered_take_name(base_of(entry.target_path), when, attempt, name, sizeof name)) return ENAMETOOLONG;
    if (std::snprintf(kept, PATH_MAX, "%s/%s", std::strcmp(folder, "/") == 0 ? "" : folder, name) >= PATH_MAX) {
      return ENAMETOOLONG;
    }
    int error = move_unless_taken(entry.part_path, kept);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

void say(const char* format, const std::string& a, const std::string& b = {}) {
  std::fprintf(stderr, "%s: ", program_invocation_short_name);
  std::fprintf(stderr, format, a.c_str(), b.c_str());
  std::fputc('\n', stderr);
}

// The take's temporary file, open as `part`: removed if it holds no sample, else kept under a
// recovered name beside its name, or where that folder is gone, beside itself. False when it
// stays where it is.
bool keep_part(const TakeEntry& entry, int part, const struct stat& info, TakeRecovery& recovery) {
  if (size_t(info.st_size) <= header_bytes) {
    unlink(entry.part_path);
    return true;
  }
  std::string name = shown_name(entry.name);
  std::tm when;
  localtime_r(&info.st_mtime, &when);
  // Its mode before its name: killed in between, a start would leave it private under that name.
  fchmod(part, entry.mode);
  char kept[PATH_MAX];
  char folder[PATH_MAX];
  folder_of(entry.target_path, folder);
  int error = keep_in(entry, folder, when, kept);
  if (error && error != EEXIST && error != ENAMETOOLONG) {
    folder_of(entry.part_path, folder);
    error = keep_in(entry, folder, when, kept);
  }
  if (error) {
    say("a recording to %s was cut short; it stays in %s", name, shown_name(entry.part_path));
    return false;
  }
  folder_of(kept, folder);
  sync_path(folder);
  double seconds = double(info.st_size - header_bytes) * (period_clocks_of_rate_0 - entry.rate_code) / timer_hz;
  char length[32];
  std::snprintf(length, sizeof length, "%.1f", seconds);
  std::fprintf(stderr, "%s: a recording to %s was cut short at %s s: it is kept as %s\n", program_invocation_short_name,
               name.c_str(), length, shown_name(kept).c_str());
  ++recovery.kept;
  std::strcpy(recovery.last_kept, kept);
  return true;
}

// The entry's temporary file, opened if it is still the take's. Gives -1 when it is not.
int open_part(const TakeEntry& entry, struct stat& info) {
  int part = open(entry.part_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (part < 0) return -1;
  if (fstat(part, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == entry.part_device &&
      info.st_ino == entry.part_inode && info.st_uid == geteuid()) {
    return part;
  }
  close(part);
  return -1;
}

// The take's file is in `folder` under some name: renamed over its name before its maker could
// unregister it, or kept by a recovery killed before it could remove the entry. Each name is
// looked at, as not every file system gives a file's own inode in its folder's listing.
bool is_in_folder(const TakeEntry& entry, const char* folder) {
  DIR* dir = opendir(folder);
  if (!dir) return false;
  bool found = false;
  while (dirent* file = readdir(dir)) {
    struct stat info;
    if (fstatat(dirfd(dir), file->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == entry.part_device &&
        info.st_ino == entry.part_inode) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The maker has gone: its take is kept, removed as empty, or reported gone. False when the entry
// must stay for a later start.
bool recover(const TakeEntry& entry, TakeRecovery& recovery) {
  struct stat info;
  int part = open_part(entry, info);
  if (part < 0) {
    char target_folder[PATH_MAX], part_folder[PATH_MAX];
    folder_of(entry.target_path, target_folder);
    folder_of(entry.part_path, part_folder);
    if (!is_in_folder(entry, target_folder) && !is_in_folder(entry, part_folder)) {
      say("a recording to %s was lost: its temporary file %s is gone", shown_name(entry.name),
          shown_name(entry.part_path));
    }
    return true;
  }
  // A run that still writes it (a copy of the take into its name) holds it locked.
  bool kept = !(flock(part, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) && keep_part(entry, part, info, recovery);
  close(part);
  return kept;
}

// One entry of the register: recovered if no live run holds it.
void recover_entry(int folder_fd, const char* file_name, TakeRecovery& recovery) {
  int fd = openat(folder_fd, file_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat info;
  char bytes[entry_bytes_max];
  TakeEntry entry;
  // Its maker holds it locked while the take runs; once taken here, it may have been removed
  // by the run that held it.
  bool unheld = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  if (unheld && fstat(fd, &info) == 0 && info.st_nlink > 0 && S_ISREG(info.st_mode)) {
    ssize_t count = read(fd, bytes, sizeof bytes);
    if (count < 0 || !take_entry_decode(bytes, size_t(count), entry)) {
      unlinkat(folder_fd, file_name, 0);  // not an entry: torn by a power cut before its rename
    } else if (take_maker_gone(entry) && recover(entry, recovery)) {
      unlinkat(folder_fd, file_name, 0);
    }
  }
  close(fd);
}

// An entry its maker never named, killed while it wrote it: no take had begun to be kept. Not
// while a maker holds the folder, between making its entry and locking it.
void remove_unfinished_entry(int folder_fd, const char* file_name) {
  if (flock(folder_fd, LOCK_EX | LOCK_NB) != 0) return;
  int fd = openat(folder_fd, file_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(folder_fd, file_name, 0);
    close(fd);
  }
  flock(folder_fd, LOCK_UN);
}

}  // namespace

size_t take_entry_encode(const TakeEntry& entry, char* bytes, size_t capacity) {
  int length = std::snprintf(bytes, capacity, "%s%c%s%c%s%c%s%c%u%c%d%c%llu%c%llu%c%llu%c%o%c", entry_magic, 0,
                             entry.part_path, 0, entry.target_path, 0, entry.name, 0, entry.rate_code, 0,
                             int(entry.pid), 0, entry.process_start, 0, (unsigned long long)entry.part_device, 0,
                             (unsigned long long)entry.part_inode, 0, unsigned(entry.mode), 0);
  return length < 0 || size_t(length) >= capacity ? 0 : size_t(length);
}

bool take_entry_decode(const char* bytes, size_t count, TakeEntry& entry) {
  constexpr int field_count = 10;
  const char* fields[field_count];
  size_t at = 0;
  for (const char*& field : fields) {
    const void* end = at < count ? std::memchr(bytes + at, 0, count - at) : nullptr;
    if (!end) return false;
    field = bytes + at;
    at = size_t(static_cast<const char*>(end) - bytes) + 1;
  }
  if (at != count || std::strcmp(fields[0], entry_magic) != 0) return false;
  auto number = [](const char* text, int base, unsigned long long& value) {
    char* end;
    errno = 0;
    value = std::strtoull(text, &end, base);
    return text[0] >= '0' && text[0] <= '9' && *end == 0 && errno == 0;
  };
  unsigned long long rate, pid, start, device, inode, mode;
  if (!number(fields[4], 10, rate) || !number(fields[5], 10, pid) || !number(fields[6], 10, start) ||
      !number(fields[7], 10, device) || !number(fields[8], 10, inode) || !number(fields[9], 8, mode)) {
    return false;
  }
  if (rate < 1 || rate > 255 || pid < 1 || pid > INT32_MAX || mode > 07777) return false;
  if (fields[1][0] != '/' || fields[2][0] != '/') return false;
  if (!copy_text(entry.part_path, fields[1], sizeof entry.part_path) ||
      !copy_text(entry.target_path, fields[2], sizeof entry.target_path) ||
      !copy_text(entry.name, fields[3], sizeof entry.name)) {
    return false;
  }
  entry.rate_code = unsigned(rate);
  entry.pid = pid_t(pid);
  entry.process_start = start;
  entry.part_device = dev_t(device);
  entry.part_inode = ino_t(inode);
  entry.mode = mode_t(mode);
  return true;
}

bool recovered_take_name(const char* base, const std::tm& when, int attempt, char* name, size_t capacity) {
  char mark[64];
  int mark_length = std::snprintf(mark, sizeof mark, " (recovered %04d-%02d-%02d %02d:%02d", when.tm_year + 1900,
                                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
  if (attempt > 1) mark_length += std::snprintf(mark + mark_length, sizeof mark - size_t(mark_length), ", %d", attempt);
  mark[mark_length++] = ')';
  mark[mark_length] = 0;
  size_t base_length = std::strlen(base);
  const char* dot = std::strrchr(base, '.');
  size_t stem_length =
      dot && dot != base && base_length - size_t(dot - base) <= extension_bytes_max ? size_t(dot - base) : base_length;
  const char* extension = base + stem_length;
  size_t fixed = size_t(mark_length) + std::strlen(extension);
  size_t limit = capacity - 1 < file_name_bytes_max ? capacity - 1 : file_name_bytes_max;
  if (fixed >= limit) return false;
  if (stem_length > limit - fixed) stem_length = cut_at_character(base, limit - fixed);
  std::snprintf(name, capacity, "%.*s%s%s", int(stem_length), base, mark, extension);
  return true;
}

unsigned long long process_start_time(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  FILE* file = std::fopen(path, "re");
  if (!file) return 0;
  char text[1024];
  size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = 0;
  // The name in parentheses may hold anything; the start is the 20th field after it.
  const char* at = std::strrchr(text, ')');
  if (!at) return 0;
  for (int field = 0; field < 20 && at; ++field) at = std::strchr(at + 1, ' ');
  return at ? std::strtoull(at + 1, nullptr, 10) : 0;
}

bool take_maker_gone(const TakeEntry& entry) {
  unsigned long long start = process_start_time(entry.pid);
  return start == 0 || start != entry.process_start;
}

int take_register_add(const TakeEntry& entry, TakeRegistration& registration, char* folder_used) {
  registration.fd = -1;
  char folder[PATH_MAX] = "";
  int folder_error = register_folder(folder);
  std::strcpy(folder_used, folder);
  if (folder_error) return folder_error;
  char bytes[entry_bytes_max];
  size_t length = take_entry_encode(entry, bytes, sizeof bytes);
  if (length == 0) return ENAMETOOLONG;
  char hidden[PATH_MAX];
  if (std::snprintf(hidden, sizeof hidden, "%s/%s", folder, entry_pattern) >= int(sizeof hidden)) return ENAMETOOLONG;
  // The folder held shared until the entry is locked: a start removes no entry of a maker that
  // has not yet locked it.
  int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) flock(folder_fd, LOCK_SH);
  int fd = mkostemp(hidden, O_CLOEXEC);
  // Locked before it has a name that a start would look at.
  int error = fd < 0 ? errno : flock(fd, LOCK_EX) == 0 ? 0 : errno;
  if (folder_fd >= 0) close(folder_fd);
  if (fd < 0) return error;
  if (error == ENOLCK || error == EOPNOTSUPP) error = 0;  // the maker's start time tells it instead
  if (!error && write(fd, bytes, length) != ssize_t(length)) error = errno ? errno : ENOSPC;
  if (!error && fsync(fd) != 0) error = errno;
  char* dot = std::strrchr(hidden, '/') + 1;
  std::snprintf(registration.path, sizeof registration.path, "%.*s%s", int(dot - hidden), hidden, dot + 1);
  if (!error && rename(hidden, registration.path) != 0) error = errno;
  if (error) {
    unlink(hidden);
    close(fd);
    return error;
  }
  sync_path(folder);
  registration.fd = fd;
  return 0;
}

void take_register_remove(TakeRegistration& registration) {
  if (registration.fd < 0) return;
  unlink(registration.path);
  close(registration.fd);
  registration.fd = -1;
}

bool take_register_keep(const TakeEntry& entry) {
  struct stat info;
  int part = open_part(entry, info);
  if (part < 0) return false;
  TakeRecovery recovery{};
  bool kept = keep_part(entry, part, info, recovery) && recovery.kept == 1;
  close(part);
  return kept;
}

TakeRecovery take_register_recover() {
  TakeRecovery recovery{};
  char folder[PATH_MAX];
  if (register_folder(folder) != 0) return recovery;
  DIR* dir = opendir(folder);
  if (!dir) return recovery;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, entry_prefix, sizeof entry_prefix - 1) == 0) {
      recover_entry(dirfd(dir), entry->d_name, recovery);
    } else if (entry->d_name[0] == '.' && std::strncmp(entry->d_name + 1, entry_prefix, sizeof entry_prefix - 1) == 0) {
      remove_unfinished_entry(dirfd(dir), entry->d_name);
    }
  }
  closedir(dir);
  sync_path(folder);
  return recovery;
}
