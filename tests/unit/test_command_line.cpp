#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

CommandLine parse(const std::vector<std::string>& arguments) {
  static std::vector<std::string> kept;  // the result points into the arguments
  kept = arguments;
  kept.insert(kept.begin(), "sampler8");
  std::vector<char*> argv;
  for (std::string& argument : kept) argv.push_back(argument.data());
  return parse_command_line(int(argv.size()), argv.data());
}

}  // namespace

TEST(CommandLine, TakesOneFileAndTheHostsOptions) {
  struct Case {
    std::vector<std::string> arguments;
    const char* file;  // nullptr: none
    bool fullscreen, help, version;
  } cases[] = {
      {{}, nullptr, false, false, false},
      {{"samples/demo.snd"}, "samples/demo.snd", false, false, false},
      {{"--fullscreen", "a.snd"}, "a.snd", true, false, false},
      {{"a.snd", "--fullscreen"}, "a.snd", true, false, false},
      {{"--help"}, nullptr, false, true, false},
      {{"-h"}, nullptr, false, true, false},
      {{"--version"}, nullptr, false, false, true},
      {{"-"}, "-", false, false, false},                  // a file called "-"
      {{"--", "--help"}, "--help", false, false, false},  // after "--" a name, whatever it looks like
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_STREQ(line.error, "") << shown;
    if (c.file) {
      EXPECT_STREQ(line.file, c.file) << shown;
    } else {
      EXPECT_EQ(line.file, nullptr) << shown;
    }
    EXPECT_EQ(line.fullscreen, c.fullscreen) << shown;
    EXPECT_EQ(line.show_help, c.help) << shown;
    EXPECT_EQ(line.show_version, c.version) << shown;
  }
}

TEST(CommandLine, RefusesUnknownOptionsAndASecondFile) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--loud"}, "unknown option '--loud'"},
      {{"-x", "a.snd"}, "unknown option '-x'"},
      {{"--fullscreen=yes"}, "unknown option '--fullscreen=yes'"},
      {{"a.snd", "b.snd"}, "one file at a time: 'a.snd' and 'b.snd'"},
  };
  for (const Case& c : cases) EXPECT_STREQ(parse(c.arguments).error, c.error) << c.arguments[0];
}

TEST(CommandLine, OutputFilterKeepsTheStepsUnlessAskedToSmoothThem) {
  struct Case {
    std::vector<std::string> arguments;
    bool smooth;
  } cases[] = {
      {{"a.snd"}, false},
      {{"--output-filter=smooth", "a.snd"}, true},
      {{"--output-filter=none"}, false},
      {{"--output-filter=smooth", "--output-filter=none"}, false},  // the last one counts
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.arguments);
    EXPECT_STREQ(line.error, "") << c.arguments[0];
    EXPECT_EQ(line.smooth_output, c.smooth) << c.arguments[0];
  }
  EXPECT_STREQ(parse({"--output-filter=soft"}).error, "unknown option '--output-filter=soft'");
}
