/*
 * Turns argv into one CommandLine and prints the usage text. One table of options serves both: the
 * parser looks an argument up in it and hands the row's action on to set a field, and the usage
 * text lists the same rows. Arguments are taken from left to right, and parsing stops at the first
 * fault, which is left as text in the error field; the parser neither prints it nor exits. The
 * caller has to look at that field before it uses the others.
 */
#include "app/command_line.h"

#include <cstring>
#include <string>

#include "files/shown_name.h"
#include "platform/host/desktop/desktop_file_argument.h"

namespace {

// A new option needs a value here, a row in the table and a case in apply; without the case it
// would be accepted and change nothing.
enum class OptionAction {
  fullscreen,
  help,
  version,
  steps_kept,
  steps_smoothed,
  scale_fill,
  scale_whole,
  marks_shown,
  marks_hidden
};

struct OptionEntry {
  // Holds the whole argument, the value after = included, so nothing is left to parse once a row
  // matches.
  const char* name;
  const char* short_name;  // nullptr when there is none
  OptionAction action;
  const char* description;
};

// The usage text keeps this order. The rows marked (default) set what a zeroed CommandLine already
// holds, so they matter only to undo an earlier argument.
constexpr OptionEntry options[] = {
    {"--fullscreen", nullptr, OptionAction::fullscreen, "start fullscreen (Alt+Enter toggles)"},
    {"--help", "-h", OptionAction::help, "show this help and exit"},
    {"--version", nullptr, OptionAction::version, "show the version and exit"},
    {"--output-filter=none", nullptr, OptionAction::steps_kept, "play the converter's steps as they are (default)"},
    {"--output-filter=smooth", nullptr, OptionAction::steps_smoothed, "a low-pass takes the steps away"},
    {"--scale=fill", nullptr, OptionAction::scale_fill, "the screen fills the window, 4:3 kept (default)"},
    {"--scale=integer", nullptr, OptionAction::scale_whole, "the screen at whole scales only, 1x, 2x, ..."},
    {"--show-marks", nullptr, OptionAction::marks_shown, "draw the marks over the waveform (default)"},
    {"--no-show-marks", nullptr, OptionAction::marks_hidden, "the emulated screen alone, as it was"},
};

// Compares the whole argument, case included: --scale=fill is found, while --scale and
// --scale=FILL give nullptr. The result points into the static table, so it stays valid.
const OptionEntry* find_option(const char* argument) {
  for (const OptionEntry& option : options) {
    if (std::strcmp(argument, option.name) == 0) return &option;
    // strcmp must not be given a null pointer, and most rows have no short name.
    if (option.short_name && std::strcmp(argument, option.short_name) == 0) return &option;
  }
  return nullptr;
}

// Sets one field and leaves the rest, so of two options for the same field the later one holds.
void apply(OptionAction action, CommandLine& command_line) {
  switch (action) {
    case OptionAction::fullscreen:
      command_line.fullscreen = true;
      break;
    case OptionAction::help:
      command_line.show_help = true;
      break;
    case OptionAction::version:
      command_line.show_version = true;
      break;
    case OptionAction::steps_kept:
      command_line.smooth_output = false;
      break;
    case OptionAction::steps_smoothed:
      command_line.smooth_output = true;
      break;
    case OptionAction::scale_fill:
    case OptionAction::scale_whole:
      // --scale=integer --scale=fill sets this to true, then to false.
      command_line.whole_scales = action == OptionAction::scale_whole;
      break;
    case OptionAction::marks_shown:
    case OptionAction::marks_hidden:
      command_line.hide_marks = action == OptionAction::marks_hidden;
      break;
  }
}

// A name in quotes, with escapes where a byte would not show as itself, so an error stays one line.
std::string quoted(const char* name) { return "'" + shown_name(name) + "'"; }

// The bound allows four characters for each byte of a name and 100 for the rest. The control
// character message needs 58 for its words, 2 for the quotes and 1 for the closing zero.
static_assert(sizeof CommandLine::error > 4 * file_argument_longest_bytes + 100, "a refused name is shown whole");

// A file is taken only as a name the load prompt holds exactly as typed: any other byte of it
// would act as a key, and what followed it would be run as commands.
void check_file_argument(const char* name, CommandLine& command_line) {
  switch (desktop_file_argument_fit(name)) {
    case FileArgumentFit::typed_as_is:
      // error stays empty, which the parser reads as acceptance.
      break;
    case FileArgumentFit::control_character:
      std::snprintf(command_line.error, sizeof command_line.error,
                    "the load prompt cannot take %s: it holds a control character", quoted(name).c_str());
      break;
    case FileArgumentFit::too_long:
      // Gives the two lengths and not the name, which has no upper bound here.
      std::snprintf(command_line.error, sizeof command_line.error,
                    "the load prompt cannot take a file name longer than %zu bytes (this one has %zu)",
                    file_argument_longest_bytes, std::strlen(name));
      break;
  }
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv, bool (*converted)(const char* file)) {
  // Zeroed: the flags are false, file is nullptr and error is empty, which the tests of file and
  // error[0] in the loop rely on.
  CommandLine command_line{};
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // "-" alone is a file name like any other: the load prompt would open a file called "-".
    bool is_option = !options_ended && argument[0] == '-' && argument[1] != '\0';
    // Tested before the table, which has no row for it. Only the first one counts: after it
    // is_option stays false, so -- -h takes -h as the file.
    if (is_option && std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (is_option) {
      const OptionEntry* option = find_option(argument);
      if (!option) {
        // The string from quoted lives until the end of this statement, long enough to be copied.
        // A text too long for error is cut and still ends with a zero.
        std::snprintf(command_line.error, sizeof command_line.error, "unknown option %s", quoted(argument).c_str());
        return command_line;
      }
      // The loop goes on even after --help, so --help followed by an unknown option is still an
      // error.
      apply(option->action, command_line);
    } else if (command_line.file) {
      std::snprintf(command_line.error, sizeof command_line.error, "one file at a time: %s and %s",
                    quoted(command_line.file).c_str(), quoted(argument).c_str());
      return command_line;
    } else {
      // Keeps the pointer from argv and copies nothing, so argv has to outlive the result.
      command_line.file = argument;
      if (!converted(argument)) check_file_argument(argument, command_line);
      if (command_line.error[0]) return command_line;
    }
  }
  return command_line;
}

void print_usage(std::FILE* out) {
  std::fputs(
      "Usage: sampler8 [OPTION]... [FILE]\n"
      "Records, views and plays 8-bit sound samples. FILE is loaded at the start, as if its name\n"
      "had been typed at the load prompt (F4); an audio file (WAV, FLAC, Ogg, ...) is converted\n"
      "first, into ~/.cache/sampler8. A file dropped on the window loads the same way.\n\n",
      out);
  for (const OptionEntry& option : options) {
    // The widest text is four spaces and --output-filter=smooth, 26 characters, which just fills
    // the column printed below.
    char names[40];
    // Four spaces stand where another row has "-h, ", so the long names start in one column.
    std::snprintf(names, sizeof names, "%s%s%s", option.short_name ? option.short_name : "",
                  option.short_name ? ", " : "    ", option.name);
    std::fprintf(out, "  %-26s %s\n", names, option.description);
  }
  std::fputs(
      "\nScreen: the status line at the top shows both marks (sample offsets), the block and the\n"
      "section. A block is 64,000 samples, shown whole (every 100th) or zoomed (F2) a section of\n"
      "640 at a time; the marks bound what F1 plays, and the window draws them over the waveform.\n"
      "At Rate: type 1 to 255, higher is faster; Enter alone is 132, about 9.5 kHz.\n"
      "\nKeys: F1 play, F2 zoom, F3 record, F4 load, PgUp and PgDn page, Esc quit.\n"
      "Mouse: in the waveform the left button sets the left mark and the right button the right\n"
      "mark; F1 plays from the left mark to the right one, and any key stops it. A left click on\n"
      "a menu label picks it. Without a mouse the marks stay at 0 and 64000.\n"
      "A normal quit ends with the terminal's number of text rows (25 without a terminal) as its\n"
      "status; 1 means no window could be opened, 2 a wrong argument, 130 the break (Ctrl-C or\n"
      "the close button), 128 + n another signal n (129 SIGHUP, 143 SIGTERM).\n"
      "See sampler8(1).\n",
      out);
}
