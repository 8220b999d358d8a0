// sampler8-convert: between sampler8's sound files and WAV, FLAC, Ogg and the other formats
// audio editors use.
#include <soxr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/break_removal.h"
#include "convert/rate_code.h"
#include "convert/sndfile_library.h"
#include "convert/standard_streams.h"
#include "files/file_replace.h"
#include "files/shown_name.h"
#include "files/standard_output.h"
#include "files/take_register.h"
#include "tools/convert/commands.h"

namespace {

constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

const char usage_text[] =
    "usage: sampler8-convert to-sound IN OUT [--rate-code N] [--quiet]\n"
    "       sampler8-convert to-audio IN OUT.wav|OUT.flac [--rate-code N] [--quiet]\n"
    "       sampler8-convert info FILE... [--rate-code N]\n"
    "       sampler8-convert --help | --version\n"
    "\n"
    "A file named - is standard input or output (a WAV); -- ends the options.\n"
    "\n"
    "to-sound  any audio file (WAV, FLAC, Ogg, AIFF, ...) to a sound file: mixed to mono,\n"
    "          resampled to the rate of rate code N (by default the code whose rate is\n"
    "          nearest the source's), dithered to 8 bits, cut to 255968 samples.\n"
    "to-audio  a sound file, or raw 8-bit samples with --rate-code, to an 8-bit mono WAV\n"
    "          or FLAC at the rate code's rate in whole Hz. The header's rate code is used\n"
    "          unless --rate-code N is given.\n"
    "info      header, rate code, rate, samples and duration of each sound file; of an\n"
    "          audio file its format, rate, channels, duration and peak.\n"
    "\n"
    "Rate code N (1..255) plays one sample every 257 - N clocks of the 1193182 Hz timer:\n"
    "1 is 4661 Hz, 132 is 9545 Hz, 230 is 44192 Hz, 255 is 596591 Hz.\n"
    "A summary of each conversion, and warnings (clipping, a cut), go to standard error;\n"
    "--quiet (-q) keeps only errors.\n"
    "Exit status: 0 done, 1 the conversion failed, 2 the command line is wrong.\n";

// Returns the exit status as well as printing, so that `main` can return the call itself. The
// message may quote an argument as typed, which is why it passes through `shown_name`.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "sampler8-convert: %s\nTry 'sampler8-convert --help'.\n", shown_name(message).c_str());
  return exit_usage;
}

// What `parse_command_line` found, not yet checked as a whole: whether the command exists and how
// many operands it takes is for `main` to decide.
struct CommandLine {
  std::string command;
  std::vector<std::string> operands;
  int rate_code = 0;
  bool help = false;
  bool version = false;
  bool quiet = false;
};

// Empty on success, else what is wrong with the command line.
std::string parse_command_line(int argc, char** argv, CommandLine& line) {
  // One pass, with options allowed anywhere, even before the command. The first argument that is
  // not an option is the command, the others are operands. Parsing returns at the first mistake
  // but leaves in `line` what it had set by then: "--help --bad" still shows the help, while
  // "--bad --help" is an error.
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::string rate_text;
    // A lone "-" stands for a standard stream and an empty argument is no option either, so both
    // are taken as they are. After "--" the same goes for a file name that begins with a dash.
    if (options_ended || argument == "-" || argument.empty() || argument[0] != '-') {
      if (line.command.empty()) {
        line.command = argument;
      } else {
        line.operands.push_back(argument);
      }
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      line.help = true;
      continue;
    }
    if (argument == "--version") {
      line.version = true;
      continue;
    }
    if (argument == "--quiet" || argument == "-q") {
      line.quiet = true;
      continue;
    }
    if (argument == "--rate-code") {
      if (i + 1 == argc) return "--rate-code needs a value from 1 to 255";
      // Takes the next argument whatever it looks like, and the increment keeps the loop from
      // seeing it again: in "--rate-code --quiet" the word "--quiet" is the value, not an option.
      rate_text = argv[++i];
    } else if (argument.rfind("--rate-code=", 0) == 0) {
      // The prefix was matched at position 0, so "--rate-code=132" leaves "132".
      rate_text = argument.substr(std::strlen("--rate-code="));
    } else {
      return "unknown option '" + argument + "'";
    }
    if (!parse_rate_code(rate_text, line.rate_code)) {
      return "rate code must be a whole number from 1 to 255, not '" + rate_text + "'";
    }
  }
  return "";
}

// For errors after the command line was accepted: no hint at the help, and exit status 1 instead
// of 2.
int failed(const Status& status) {
  std::fprintf(stderr, "sampler8-convert: %s\n", shown_name(status.message).c_str());
  return exit_failed;
}

// As soxi does: every file in turn, a blank line between them, and a failure does not stop the
// rest.
int info_of_each(const std::vector<std::string>& paths, int rate_code) {
  // Set by a failure and not reset by a later success: if the second of three files fails, the
  // third is still reported and the result is 1.
  int exit_status = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) std::fputs("\n", stdout);
    // Standard output is buffered and errors go to standard error, so the reports so far are
    // flushed before this file can fail; otherwise its message could appear ahead of them.
    flush_standard_output();
    Status status = info_command(paths[i], rate_code);
    if (!status.ok) exit_status = failed(status);
  }
  return exit_status;
}

void print_version() {
  // The library's version is known only once it is loaded. If loading fails, the reason is printed
  // in its place and the version line still appears.
  const Sndfile* sndfile = nullptr;
  Status status = load_sndfile(sndfile);
  std::printf("sampler8-convert %s (%s, %s)\n", SAMPLER8_VERSION,
              status.ok ? sndfile->version_string() : status.message.c_str(), soxr_version());
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything is opened: the system hands out the lowest free descriptor, so with
  // standard output closed, a file opened later could take its number and receive what is printed.
  hold_closed_standard_streams();
  CommandLine line;
  std::string problem = parse_command_line(argc, argv, line);
  // Tested before `problem`, so help or version asked for ahead of a mistake is still answered.
  // With both given, help wins.
  if (line.help || line.version) {
    if (line.help) {
      std::fputs(usage_text, stdout);
    } else {
      print_version();
    }
    // Buffered text may fail to be written only at the close, on a full disk for example, so the
    // close decides the exit status.
    return close_standard_output("sampler8-convert") ? 0 : exit_failed;
  }
  if (!problem.empty()) return usage_error(problem);
  if (line.command.empty()) return usage_error("no command given");
  if (line.command != "to-sound" && line.command != "to-audio" && line.command != "info") {
    return usage_error("unknown command '" + line.command + "'");
  }
  const bool info = line.command == "info";
  // `info` takes one operand or more, a conversion exactly two; `main` relies on this when it
  // reads `operands[0]` and `operands[1]` below.
  if (info ? line.operands.empty() : line.operands.size() != 2) {
    return usage_error(line.command + " takes " + (info ? "one file or more" : "an input and an output file"));
  }
  if (info) {
    const int exit_status = info_of_each(line.operands, line.rate_code);
    // A failed close overrides the files' own result, since the reports may not have arrived.
    return close_standard_output("sampler8-convert") ? exit_status : exit_failed;
  }
  // Checked before anything is read: a conversion would otherwise end with nowhere to go.
  if (line.operands[1] == "-" && standard_stream_was_closed(STDOUT_FILENO)) {
    return failed(failure("-: cannot write: standard output is closed"));
  }
  // These three run only ahead of a conversion: help, version, `info` and the usage errors have
  // all returned by now.
  break_removal_catch();
  take_register_recover();
  replacement_sweep_leftovers();
  Status status = line.command == "to-sound"
                      ? to_sound_command(line.operands[0], line.operands[1], line.rate_code, line.quiet)
                      : to_audio_command(line.operands[0], line.operands[1], line.rate_code, line.quiet);
  if (!status.ok) return failed(status);
  return 0;
}
