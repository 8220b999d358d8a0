// The desktop program's command line: the host's additions to a program that takes no
// arguments. A sound file to start with and a few options; none of them changes the emulated PC.
#pragma once
#include <cstdio>

struct CommandLine {
  bool show_help;
  bool show_version;
  bool fullscreen;
  bool smooth_output;  // --output-filter=smooth: the converter's steps smoothed away
  const char* file;    // loaded as if typed at the load prompt; nullptr for none
  char error[160];     // empty, or what was wrong with the arguments (status 2)
};

CommandLine parse_command_line(int argc, char** argv);

// The --help text, the options drawn from the same table the parser reads.
void print_usage(std::FILE* out);
