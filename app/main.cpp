// sampler8: records, views and plays 8-bit sound samples on the emulated PC, in a desktop window.
#include <clocale>
#include <cstdio>

#include "app/command_line.h"
#include "convert/sound_conversion.h"
#include "convert/standard_streams.h"
#include "files/file_replace.h"
#include "files/standard_output.h"
#include "files/take_register.h"
#include "platform/dos/platform_reset.h"
#include "platform/host/desktop/desktop_file_open.h"
#include "platform/host/desktop/desktop_host.h"
#include "platform/host/host.h"
#include "viewer/command_loop.h"

namespace {
constexpr int status_not_written = 1;
constexpr int status_bad_arguments = 2;
}  // namespace

int main(int argc, char** argv) {
  // Held before the X connection or any file takes 0, 1 or 2: a line for standard error would
  // otherwise go into the window system's socket, and the program wait in XSync for good.
  hold_closed_standard_streams();
  CommandLine command_line =
      parse_command_line(argc, argv, [](const char* file) { return is_audio_file(desktop_file_path(file)); });
  if (command_line.error[0]) {
    std::fprintf(stderr, "sampler8: %s\nTry 'sampler8 --help'.\n", command_line.error);
    return status_bad_arguments;
  }
  if (command_line.show_help || command_line.show_version) {
    if (command_line.show_help) {
      print_usage(stdout);
    } else {
      std::printf("sampler8 %s\n", SAMPLER8_VERSION);
    }
    return close_standard_output("sampler8") ? 0 : status_not_written;
  }
  // The window system takes the title's file name in the user's character set.
  std::setlocale(LC_CTYPE, "");
  // A take recovered is no leftover to report.
  TakeRecovery recovery = take_register_recover();
  replacement_sweep_leftovers();
  platform_reset(machine_default_config());
  desktop_host_start({command_line.file, command_line.fullscreen, command_line.smooth_output, recovery.kept,
                      recovery.last_kept, command_line.whole_scales ? ScaleRule::whole : ScaleRule::fill,
                      !command_line.hide_marks});
  int status = run_sampler();
  host_shutdown();
  return status;
}
