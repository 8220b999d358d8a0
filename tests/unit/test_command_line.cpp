#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/dos/dos_console.h"
#include "platform/host/scripted/scripted_host.h"
#include "viewer/program_state.h"
#include "viewer/screen.h"

namespace {

// Here a name ending ".wav" stands for an audio file, converted before its load.
bool converted(const char* file) {
  const std::string name = file;
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
}

CommandLine parse(const std::vector<std::string>& arguments) {
  static std::vector<std::string> kept;  // the result points into the arguments
  kept = arguments;
  kept.insert(kept.begin(), "sampler8");
  std::vector<char*> argv;
  for (std::string& argument : kept) argv.push_back(argument.data());
  return parse_command_line(int(argv.size()), argv.data(), converted);
}

// What the load prompt holds after `name` and Enter are typed into it key by key.
std::string typed_at_load_prompt(const std::string& name) {
  script_start();
  init_screen();
  show_message("File to load: ");
  script_typing(ms(1), (name + "\r").c_str());
  char line[file_name_capacity] = "";
  read_line(line, file_name_capacity);
  return line;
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

// The screen fills the window and the marks are drawn over it, unless asked otherwise.
TEST(CommandLine, ScaleAndMarksLayerHaveTheirDefaultsUnlessAsked) {
  struct Case {
    std::vector<std::string> arguments;
    bool whole_scales, hide_marks;
  } cases[] = {
      {{"a.snd"}, false, false},
      {{"--scale=integer"}, true, false},
      {{"--scale=integer", "--scale=fill"}, false, false},
      {{"--no-show-marks", "a.snd"}, false, true},
      {{"--no-show-marks", "--show-marks", "--scale=integer"}, true, false},  // the last one counts
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.arguments);
    EXPECT_STREQ(line.error, "") << c.arguments[0];
    EXPECT_EQ(line.whole_scales, c.whole_scales) << c.arguments[0];
    EXPECT_EQ(line.hide_marks, c.hide_marks) << c.arguments[0];
  }
  EXPECT_STREQ(parse({"--scale=2"}).error, "unknown option '--scale=2'");
}

TEST(CommandLine, RefusesANameTheLoadPromptWouldNotHoldAsTyped) {
  const std::string longest(259, 'a');
  const std::string over_the_limit(260, 'a');
  const std::string largest_argument(128 * 1024 - 1, 'a');  // what Linux passes in one argument
  struct Case {
    std::string name;
    const char* error;  // "": taken
  } cases[] = {
      {"x\r=victim.snd\r255\r\r",
       "the load prompt cannot take 'x\\r=victim.snd\\r255\\r\\r': it holds a control character"},
      {"nosuch\r\x1b", "the load prompt cannot take 'nosuch\\r\\033': it holds a control character"},
      {"new\nline.snd", "the load prompt cannot take 'new\\nline.snd': it holds a control character"},
      {"de\tmo.snd", "the load prompt cannot take 'de\\tmo.snd': it holds a control character"},
      {"demoX\b.snd", "the load prompt cannot take 'demoX\\010.snd': it holds a control character"},
      {"\x01"
       "a\x7f",
       "the load prompt cannot take '\\001a\\177': it holds a control character"},
      // Bytes that are no UTF-8 (or a C1 control) are shown as escapes, as ls -b shows them.
      {"it's\xff\xc2\x85\x1b", "the load prompt cannot take 'it's\\377\\302\\205\\033': it holds a control character"},
      {over_the_limit, "the load prompt cannot take a file name longer than 259 bytes (this one has 260)"},
      {largest_argument, "the load prompt cannot take a file name longer than 259 bytes (this one has 131071)"},
      {longest, ""},
      {"t\xc3\xb6n.snd", ""},
      {"\xff\xfe.snd", ""},  // no UTF-8, yet kept byte for byte
      {"it's a ~$name;=<>.snd", ""},
      {"", ""},  // the prompt takes an empty line, and says it cannot open it
  };
  for (const Case& c : cases) {
    CommandLine line = parse({c.name});
    EXPECT_STREQ(line.error, c.error) << c.name.size() << " bytes";
    if (!c.error[0]) {
      EXPECT_EQ(line.file, c.name);
    }
  }
  // After "--" a name that looks like an option is checked like any other.
  EXPECT_STREQ(parse({"--", "-x"}).file, "-x");
  EXPECT_STREQ(parse({"--", "-\n"}).error, "the load prompt cannot take '-\\n': it holds a control character");
  EXPECT_STREQ(parse({"a.snd", "b\n"}).error, "one file at a time: 'a.snd' and 'b\\n'");
  EXPECT_STREQ(parse({"--x\ry"}).error, "unknown option '--x\\ry'");
}

// An audio file is converted first, and the name the prompt takes is its cache file's: its own
// name may be as long as a path goes, and hold any byte.
TEST(CommandLine, TakesAnAudioFileWhateverItsName) {
  const std::string deep = std::string(253, 'd') + "/tone1k.wav";
  for (const std::string& name : {deep, std::string("new\nline.wav"), std::string("x\r=victim.snd\r.wav")}) {
    CommandLine line = parse({name});
    EXPECT_STREQ(line.error, "") << name.size() << " bytes";
    EXPECT_EQ(line.file, name);
  }
  EXPECT_STREQ(parse({std::string(253, 'd') + "/tone1k.snd"}).error,
               "the load prompt cannot take a file name longer than 259 bytes (this one has 264)");
}

// The check and the line input agree: a name is taken exactly when typing it key by key leaves
// it whole in the load prompt, for every byte a name can hold and at the prompt's limit.
TEST(CommandLine, TakesANameExactlyWhenTheLoadPromptHoldsItAsTyped) {
  std::vector<std::string> names;
  for (int byte = 1; byte <= 255; ++byte) names.push_back("a" + std::string(1, char(byte)) + "b.snd");
  for (size_t length : {258, 259, 260, 261}) names.push_back(std::string(length, 'n'));
  for (const std::string& name : names) {
    bool taken = parse({name}).error[0] == '\0';
    EXPECT_EQ(taken, typed_at_load_prompt(name) == name)
        << "byte " << int(uint8_t(name[1])) << ", " << name.size() << " bytes";
  }
}
