/*
 * Builds the path of a private per-user folder from an environment variable or the home folder,
 * then creates whatever steps of it are missing.
 */
#include "files/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int user_folder_make(const char* variable, const char* under_home, char* folder) {
  const char* set = std::getenv(variable);
  char base[PATH_MAX];
  if (set && set[0] == '/') {
    if (std::snprintf(base, sizeof base, "%s", set) >= int(sizeof base)) return ENAMETOOLONG;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* user = getpwuid(geteuid());
      home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return ENOENT;
    if (std::snprintf(base, sizeof base, "%s/%s", home, under_home) >= int(sizeof base)) return ENAMETOOLONG;
  }
  if (std::snprintf(folder, PATH_MAX, "%s/sampler8", base) >= PATH_MAX) return ENAMETOOLONG;
  // Each step of the path, as mkdir -p makes it.
  for (char* slash = folder + 1; (slash = std::strchr(slash, '/')); ++slash) {
    *slash = 0;
    // The result is ignored here: a step that exists already gives EEXIST, and one that could not
    // be made makes the last mkdir fail.
    mkdir(folder, 0700);
    *slash = '/';
  }
  return mkdir(folder, 0700) == 0 || errno == EEXIST ? 0 : errno;
}
