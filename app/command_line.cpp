#include "app/command_line.h"

#include <cstring>
#include <string>

#include "platform/host/desktop/desktop_file_argument.h"

namespace {

enum class OptionAction { fullscreen, help, version, steps_kept, steps_smoothed };

struct OptionEntry {
  const char* name;
  const char* short_name;  // nullptr when there is none
  OptionAction action;
  const char* description;
};

constexpr OptionEntry options[] = {
    {"--fullscreen", nullptr, OptionAction::fullscreen, "start fullscreen (Alt+Enter toggles)"},
    {"--help", "-h", OptionAction::help, "show this help and exit"},
    {"--version", nullptr, OptionAction::version, "show the version and exit"},
    {"--output-filter=none", nullptr, OptionAction::steps_kept, "play the converter's steps as they are (default)"},
    {"--output-filter=smooth", nullptr, OptionAction::steps_smoothed, "a low-pass takes the steps away"},
};

const OptionEntry* find_option(const char* argument) {
  for (const OptionEntry& option : options) {
    if (std::strcmp(argument, option.name) == 0) return &option;
    if (option.short_name && std::strcmp(argument, option.short_name) == 0) return &option;
  }
  return nullptr;
}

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
  }
}

// Bytes from `at` that make one UTF-8 character a terminal shows as it is: 0 for a byte that
// begins none, and for C1 control characters (U+0080..U+009F).
size_t printable_utf8_length(const unsigned char* at) {
  struct Lead {
    unsigned char first, last;  // the lead bytes of this row
    size_t length;
    unsigned char second_first, second_last;  // what may follow, which rules out overlong forms
  };
  static constexpr Lead leads[] = {
      {0xC2, 0xC2, 2, 0xA0, 0xBF}, {0xC3, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
      {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
      {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  if (at[0] >= 0x20 && at[0] < 0x7F) return 1;
  for (const Lead& lead : leads) {
    if (at[0] < lead.first || at[0] > lead.last) continue;
    if (at[1] < lead.second_first || at[1] > lead.second_last) return 0;
    for (size_t i = 2; i < lead.length; ++i) {
      if (at[i] < 0x80 || at[i] > 0xBF) return 0;
    }
    return lead.length;
  }
  return 0;
}

// A name as a shell would take it back, much as ls shows it: in single quotes, with control
// characters and bytes that are no UTF-8 as $'\n' or $'\377', so that an error stays one line.
// Each byte takes at most 7 characters (a switch from '...' to $'...' and its escape).
std::string shell_quoted(const char* name) {
  static constexpr char named_escapes[] = "abtnvfr";  // $'\a' for 7 up to $'\r' for 13
  enum class Quoting { none, plain, escaped } quoting = Quoting::none;
  std::string quoted;
  auto enter = [&](Quoting wanted) {
    if (quoting == wanted) return;
    if (quoting != Quoting::none) quoted += '\'';
    quoted += wanted == Quoting::plain ? "'" : "$'";
    quoting = wanted;
  };
  const unsigned char* at = reinterpret_cast<const unsigned char*>(name);
  while (*at) {
    size_t length = printable_utf8_length(at);
    if (length > 0) {
      enter(Quoting::plain);
      if (*at == '\'') {
        quoted += "'\\''";
      } else {
        quoted.append(reinterpret_cast<const char*>(at), length);
      }
      at += length;
      continue;
    }
    enter(Quoting::escaped);
    char escape[5];
    if (*at >= 7 && *at <= 13) {
      std::snprintf(escape, sizeof escape, "\\%c", named_escapes[*at - 7]);
    } else {
      std::snprintf(escape, sizeof escape, "\\%03o", *at);
    }
    quoted += escape;
    ++at;
  }
  if (quoting == Quoting::none) return "''";
  quoted += '\'';
  return quoted;
}

static_assert(sizeof CommandLine::error > 7 * file_argument_longest_bytes + 100, "a refused name is shown whole");

// A file is taken only as a name the load prompt holds exactly as typed: any other byte of it
// would act as a key, and what followed it would be run as commands.
void check_file_argument(const char* name, CommandLine& command_line) {
  switch (desktop_file_argument_fit(name)) {
    case FileArgumentFit::typed_as_is:
      break;
    case FileArgumentFit::control_character:
      std::snprintf(command_line.error, sizeof command_line.error,
                    "the load prompt cannot take %s: it holds a control character", shell_quoted(name).c_str());
      break;
    case FileArgumentFit::too_long:
      std::snprintf(command_line.error, sizeof command_line.error,
                    "the load prompt cannot take a file name longer than %zu bytes (this one has %zu)",
                    file_argument_longest_bytes, std::strlen(name));
      break;
  }
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine command_line{};
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // "-" alone is a file name like any other: the load prompt would open a file called "-".
    bool is_option = !options_ended && argument[0] == '-' && argument[1] != '\0';
    if (is_option && std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (is_option) {
      const OptionEntry* option = find_option(argument);
      if (!option) {
        std::snprintf(command_line.error, sizeof command_line.error, "unknown option %s",
                      shell_quoted(argument).c_str());
        return command_line;
      }
      apply(option->action, command_line);
    } else if (command_line.file) {
      std::snprintf(command_line.error, sizeof command_line.error, "one file at a time: %s and %s",
                    shell_quoted(command_line.file).c_str(), shell_quoted(argument).c_str());
      return command_line;
    } else {
      command_line.file = argument;
      check_file_argument(argument, command_line);
      if (command_line.error[0]) return command_line;
    }
  }
  return command_line;
}

void print_usage(std::FILE* out) {
  std::fputs(
      "Usage: sampler8 [OPTION]... [FILE]\n"
      "Records, views and plays 8-bit sound samples. FILE is loaded at the start, as if its name\n"
      "had been typed at the load prompt (F4).\n\n",
      out);
  for (const OptionEntry& option : options) {
    char names[40];
    std::snprintf(names, sizeof names, "%s%s%s", option.short_name ? option.short_name : "",
                  option.short_name ? ", " : "    ", option.name);
    std::fprintf(out, "  %-26s %s\n", names, option.description);
  }
  std::fputs(
      "\nKeys: F1 play, F2 zoom, F3 record, F4 load, PgUp and PgDn page, Esc quit.\n"
      "Mouse: in the waveform the left button sets the left mark and the right button the right\n"
      "mark; F1 plays from the left mark to the right one, and any key stops it. A left click on\n"
      "a menu label picks it. Without a mouse the marks stay at 0 and 64000.\n"
      "A normal quit ends with the terminal's number of text rows (25 without a terminal) as its\n"
      "status; 1 means no window could be opened, 2 a wrong argument, 130 the break (Ctrl-C or\n"
      "the close button), 129 SIGHUP, 143 SIGTERM.\n"
      "See sampler8(1).\n",
      out);
}
