/*
 * Fills a table of function pointers from libsndfile at run time. The table and the outcome of
 * loading are kept for the life of the process.
 */
#include "convert/sndfile_library.h"

#include <dlfcn.h>

#include <string>

namespace {

// The ABI of the header this program is built with (libsndfile 1.x).
constexpr char sndfile_soname[] = "libsndfile.so.1";

template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  // The compiler cannot check this cast: the name must be that of the function the member is
  // declared from.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

// dlerror forgets its text once read, so this is called once, right after the failure.
std::string why_not_loaded() {
  const char* why = dlerror();
  return why ? why : "a function is missing";
}

std::string load(Sndfile& library) {
  // The handle is not closed, as the table points into the library.
  void* handle = dlopen(sndfile_soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return why_not_loaded();
  const bool found =
      find(handle, "sf_open_fd", library.open_fd) && find(handle, "sf_close", library.close) &&
      find(handle, "sf_error", library.error) && find(handle, "sf_error_number", library.error_number) &&
      find(handle, "sf_strerror", library.strerror) && find(handle, "sf_readf_short", library.readf_short) &&
      find(handle, "sf_readf_float", library.readf_float) && find(handle, "sf_write_short", library.write_short) &&
      find(handle, "sf_version_string", library.version_string);
  return found ? "" : why_not_loaded();
}

}  // namespace

Status load_sndfile(const Sndfile*& library) {
  static Sndfile loaded{};
  // Initialised once, even with several threads calling; `loaded` must stand before it, since load
  // fills it.
  static const std::string problem = load(loaded);
  library = problem.empty() ? &loaded : nullptr;
  return problem.empty() ? success() : failure("cannot load " + std::string(sndfile_soname) + ": " + problem);
}
