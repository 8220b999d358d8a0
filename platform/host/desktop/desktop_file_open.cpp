#include "platform/host/desktop/desktop_file_open.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "convert/audio_format.h"
#include "convert/sound_conversion.h"
#include "files/shown_name.h"
#include "platform/dos/mouse_driver.h"
#include "platform/host/desktop/desktop_file_argument.h"
#include "platform/host/desktop/desktop_sound_cache.h"
#include "platform/host/desktop/desktop_title.h"
#include "platform/pc/keyboard_buffer.h"

namespace {

struct FileOpen {
  std::string typed;  // the name being typed at the load prompt, kept for as long as it is typed
  bool drop_taken;    // a file of the drop under way was taken (or refused)
} file_open;

// On standard error and in the title, which is all that whoever started the program from a menu sees.
void tell_failure(const std::string& what) {
  std::fprintf(stderr, "sampler8: %s\n", what.c_str());
  desktop_title_tell_failed(what);
}

void tell_failure(const char* path, const std::string& why) {
  tell_failure("cannot convert " + shown_name(path) + ": " + shown_name(why));
}

void convert_and_load(const char* path) {
  std::string cached;
  std::string error;
  if (!desktop_sound_cache_path(path, cached, error)) return tell_failure(path, error);
  SoundConversion conversion;
  Status status = convert_to_sound(desktop_file_path(path), cached, 0, conversion);
  if (!status.ok) return tell_failure(path, status.message);
  std::string clipped;
  if (conversion.clipped > 0) {
    clipped = ", clipped " + std::to_string(conversion.clipped) + " samples (the source peaks at " +
              level_dbfs(conversion.source_peak) + ")";
  }
  std::fprintf(stderr, "sampler8: %s converted to rate code %d (%.0f Hz), %zu samples, %.3f s%s%s: %s\n",
               shown_name(path).c_str(), conversion.rate_code, conversion.rate_hz, conversion.samples,
               double(conversion.samples) / conversion.rate_hz, clipped.c_str(),
               conversion.cut ? ", cut to what a sound file holds" : "", shown_name(cached).c_str());
  desktop_title_tell_converted(cached.c_str(), path);
  file_open.typed = cached;
  desktop_file_argument_begin(file_open.typed.c_str());
}

// What the program's command loop shows while it waits for a command: the mouse pointer. A prompt,
// a play and a recording hide it.
bool waits_for_command() {
  return mouse_driver_pointer().visible && keyboard_buffer_empty() && !desktop_file_argument_typing();
}

}  // namespace

const char* desktop_file_path(const char* name) { return std::strcmp(name, "-") == 0 ? "./-" : name; }

void desktop_file_open(const char* path) {
  if (is_audio_file(desktop_file_path(path))) return convert_and_load(path);
  if (desktop_file_argument_fit(path) != FileArgumentFit::typed_as_is) {
    return tell_failure("the load prompt cannot take " + shown_name(path));
  }
  file_open.typed = path;
  desktop_file_argument_begin(file_open.typed.c_str());
}

void desktop_file_open_drop_begins() { file_open.drop_taken = false; }

void desktop_file_open_dropped(const char* path) {
  if (file_open.drop_taken) return;
  file_open.drop_taken = true;
  if (waits_for_command()) desktop_file_open(path);
}
