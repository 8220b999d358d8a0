#include "platform/host/desktop/desktop_sound_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/user_folder.h"
#include "platform/host/desktop/desktop_file_argument.h"

namespace {

// Short enough to read in a file list; the source's own name is in the title all the same.
constexpr size_t longest_base_bytes = 64;
constexpr char extension[] = ".snd";
// "-" and 12 hex digits of the hash of the source's path: 48 bits, which two sources of one user
// all but never share.
constexpr size_t source_tag_bytes = 13;

// Letters, digits and "._-+" of the source's base name, anything else as "_", no leading dot or
// dash: no folder, no hidden file, no option, nothing a shell or the load prompt would take
// otherwise.
std::string safe_base_name(const char* source, size_t room) {
  const char* slash = std::strrchr(source, '/');
  std::string name;
  for (const char* at = slash ? slash + 1 : source; *at && name.size() < room; ++at) {
    char byte = *at;
    bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                std::strchr("._-+", byte);
    if (name.empty() && (byte == '.' || byte == '-')) continue;
    name += kept ? byte : '_';
  }
  return name.empty() ? std::string("sound").substr(0, room) : name;
}

// Which source a cache file holds, told by its canonical path (FNV-1a), so that sources of one
// base name in other folders, a link to one or a name differing only in case or by a trailing dot
// each get a file of their own, and two programs converting at once never load each other's.
std::string source_tag(const char* source) {
  char* canonical = realpath(source, nullptr);
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char* at = canonical ? canonical : source; *at; ++at) hash = (hash ^ uint8_t(*at)) * 0x100000001b3u;
  std::free(canonical);
  char tag[source_tag_bytes + 1];
  std::snprintf(tag, sizeof tag, "-%012llx", static_cast<unsigned long long>(hash >> 16));
  return tag;
}

// The folder is the user's own and private, opened without following a symlink; a folder left
// readable by others is made private.
bool check_folder(const char* folder, std::string& error) {
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat link {};
    bool symlink = (errno == ENOTDIR || errno == ELOOP) && lstat(folder, &link) == 0 && S_ISLNK(link.st_mode);
    error = std::string(folder) + ": " +
            (symlink ? "a symlink, refused: the cache folder must be a folder of its own" : std::strerror(errno));
    return false;
  }
  struct stat status {};
  bool own = fstat(fd, &status) == 0 && status.st_uid == geteuid();
  if (own && (status.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) own = false;
  close(fd);
  if (!own) error = std::string(folder) + ": not a private folder of this user";
  return own;
}

}  // namespace

bool desktop_sound_cache_path(const char* source, std::string& path, std::string& error) {
  char folder[PATH_MAX];
  int made = user_folder_make("XDG_CACHE_HOME", ".cache", folder);
  if (made != 0) {
    error = std::string("cannot make the cache folder: ") + std::strerror(made);
    return false;
  }
  if (!check_folder(folder, error)) return false;
  size_t fixed = std::strlen(folder) + 1 + source_tag_bytes + sizeof extension - 1;
  if (fixed >= file_argument_longest_bytes || desktop_file_argument_fit(folder) != FileArgumentFit::typed_as_is) {
    error = std::string(folder) + ": a cache folder whose path the load prompt cannot take";
    return false;
  }
  std::string name = safe_base_name(source, std::min(longest_base_bytes, file_argument_longest_bytes - fixed)) +
                     source_tag(source) + extension;
  path = std::string(folder) + "/" + name;
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && unlink(path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
