#include "platform/host/desktop/desktop_alsa_messages.h"

#include <dlfcn.h>

namespace {

// snd_lib_error_handler_t of <alsa/error.h>; the library is loaded at run time, as SDL loads it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void say_nothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void desktop_alsa_messages_off() {
  // The same library SDL opens later: the handler set here is the one its calls report through.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  auto set_handler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(say_nothing);
}
