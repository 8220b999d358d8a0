// The desktop program's command line: the host's additions to a program that takes no
// arguments. A sound file to start with and a few options; none of them changes the emulated PC.
#pragma once
#include <cstdio>

struct CommandLine {
  bool show_help;
  bool show_version;
  bool fullscreen;
  bool smooth_output;  // --output-filter=smooth: the converter's steps smoothed away
  bool whole_scales;   // --scale=integer: the frame at whole factors only
  bool hide_marks;     // --no-show-marks: nothing drawn over the emulated screen
  const char* file;    // loaded as if typed at the load prompt, or converted first; nullptr for none
  // Empty, or what was wrong with the arguments (status 2), on one line: a file name the load
  // prompt refuses is shown whole, an argument too long for it is cut.
  char error[2048];
};

// `converted` tells whether a file is an audio file, converted first into a sound file of the
// cache whose name is what the prompt takes: only another file's own name must fit the prompt.
CommandLine parse_command_line(int argc, char** argv, bool (*converted)(const char* file));

// The --help text, the options drawn from the same table the parser reads.
void print_usage(std::FILE* out);
