#include "platform/host/desktop/desktop_title.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/shown_name.h"
#include "platform/dos/dos_files.h"
#include "platform/host/desktop/desktop_audio_in.h"
#include "platform/host/desktop/desktop_video.h"
#include "platform/pc/machine.h"
#include "platform/pc/printer_dac.h"

namespace {

// The player writes the converter at every sample period, at least every 214 us; the recorder
// never writes it. The first slice of a run may end before the player's first write, so the
// run is told only from its second slice on. A recording with no capture device behind it, or
// whose sound server went away during it, records silence, and says so.
enum class Activity { idle, starting, playing, recording, recording_silence, recording_lost };

// The text is made again only when what it tells changes, since a slice is a millisecond; a
// window opened since takes it all the same.
struct DesktopTitle {
  Activity activity;
  char name[260];         // the file the text names
  std::string text;       // empty until first made; UTF-8, as the window system takes a title
  std::string recovered;  // what was kept at the start, until a recording begins
  std::string cached;     // the sound file of the last conversion, and the audio file it came from
  std::string source;
  std::string failed;        // " - cannot convert NAME: why", until the next file
  uint64_t run_start_ticks;  // when the sound driver began to run: a take's length counts from it
  uint64_t seconds;          // of the take, as the text tells them
} title;

Activity next_activity(Activity activity, bool sound_driver_running, bool converter_written) {
  if (!sound_driver_running) return Activity::idle;
  if (activity == Activity::playing) return activity;
  if (activity == Activity::idle) return converter_written ? Activity::playing : Activity::starting;
  if (activity == Activity::starting && converter_written) return Activity::playing;
  if (desktop_audio_in_missing()) return Activity::recording_silence;
  return desktop_audio_in_lost() ? Activity::recording_lost : Activity::recording;
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash && slash[1] ? slash + 1 : path;
}

}  // namespace

void desktop_title_tell_recovered(int count, const char* last_kept) {
  if (count == 1) title.recovered = " - a recording cut short is kept as " + shown_name(base_name(last_kept));
  if (count > 1) title.recovered = " - " + std::to_string(count) + " recordings cut short are kept beside their names";
}

void desktop_title_tell_converted(const char* cached, const char* source) {
  title.cached = cached;
  title.source = source;
  title.failed.clear();
  title.text.clear();
}

void desktop_title_tell_failed(const std::string& why) {
  title.failed = " - " + why;
  title.text.clear();
}

void desktop_title_slice(bool sound_driver_running) {
  Activity activity = next_activity(title.activity, sound_driver_running, !dac_writes().empty());
  const char* name = dos_files_last_name();
  if (title.activity == Activity::idle && activity != Activity::idle) title.run_start_ticks = machine.now_ticks;
  bool recording = activity == Activity::recording || activity == Activity::recording_silence ||
                   activity == Activity::recording_lost;
  // A take's seconds on the virtual clock, which the recorder's reads keep to: told once a second.
  uint64_t seconds = recording ? (machine.now_ticks - title.run_start_ticks) / oscillator_hz : 0;
  if (recording) title.recovered.clear();
  if (title.text.empty() || activity != title.activity || seconds != title.seconds ||
      std::strcmp(name, title.name) != 0) {
    if (std::strcmp(name, title.name) != 0) title.failed.clear();
    title.activity = activity;
    title.seconds = seconds;
    std::snprintf(title.name, sizeof title.name, "%s", name);
    std::string doing = activity == Activity::playing ? " - playing"
                        : recording                   ? " - recording " + std::to_string(seconds) + " s"
                                                      : "";
    if (activity == Activity::recording_silence) doing += " - no microphone";
    if (activity == Activity::recording_lost) doing += " - the microphone went away";
    // A name is bytes, in any encoding or none: it is shown with escapes where it is not UTF-8.
    std::string shown = name == title.cached ? shown_name(base_name(title.source.c_str())) + ", converted"
                                             : shown_name(base_name(name));
    title.text = (name[0] ? "sampler8 - " + shown : std::string("sampler8")) + doing + title.failed + title.recovered;
  }
  desktop_video_set_title(title.text.c_str());
}
