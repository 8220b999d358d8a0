/*
 * Checks the parsing of typed numbers and the filling of bounded text templates. The parsing tests
 * give texts such as 65536 and -1 to both functions, one wrapping to sixteen bits and one judging
 * the unwrapped number, so a change that mixes the two up shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/text_format.h"

// The value wraps modulo 65536: 70000 - 65536 = 4464, and -1 gives 65535. One sign may stand
// directly before the digits, so "- 5" and "++3" read as 0.
TEST(ParseInt, ReadsDecimalNumbersAsSixteenBits) {
  struct Case {
    const char* text;
    uint16_t value;
  } cases[] = {
      {"132", 132}, {"  \t 200x", 200}, {"+7", 7},    {"-1", 65535},     {"", 0},       {"abc", 0}, {"- 5", 0},
      {"65536", 0}, {"70000", 4464},    {"300", 300}, {"4294967297", 1}, {"12 34", 12}, {"++3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << '"' << c.text << '"';
}

// The number as typed, not its 16-bit value, decides: 65536 reads as 0 but is not within 0..255.
TEST(ParseIntWithin, JudgesTheNumberAsTyped) {
  struct Case {
    const char* text;
    bool within;
  } cases[] = {
      {"0", true},           {"255", true},
      {"  +255", true},      {"", true},
      {"abc", true},         {"-0", true},
      {"256", false},        {"-1", false},
      {"65536", false},      {"65537", false},
      {"-65535", false},     {"300x", false},
      {"4294967296", false}, {"99999999999999999999", false},
      {"132", true},
  };
  // Text without digits counts as 0 and so is within; -65535 would wrap to 1, yet is out.
  for (const Case& c : cases) EXPECT_EQ(parse_int_within(c.text, 255), c.within) << '"' << c.text << '"';
}

TEST(FormatText, FillsTheStatusLineTemplate) {
  char line[80];
  format_text(line, sizeof line, "Left: %7lu     Right: %7lu     Block: %d    Section: %3d",
              {uint32_t(0), uint32_t(64000), int16_t(0), int16_t(0)});
  EXPECT_STREQ(line, "Left:       0     Right:   64000     Block: 0    Section:   0");
  EXPECT_EQ(std::string(line).size(), 61u);
  format_text(line, sizeof line, "Left: %7lu     Right: %7lu     Block: %d    Section: %3d",
              {uint32_t(256000), uint32_t(4294967295u), int16_t(3), int16_t(99)});
  // A width is a minimum: the ten digits overrun %7lu and push the rest right.
  EXPECT_STREQ(line, "Left:  256000     Right: 4294967295     Block: 3    Section:  99");
}

TEST(FormatText, CutsAtCapacityAndKeepsUnknownConversionsAsText) {
  char small[8];
  format_text(small, sizeof small, "Could not open %s", {"name"});
  EXPECT_STREQ(small, "Could n");
  std::string long_name(300, 'n');
  char message[80];
  format_text(message, sizeof message, "Error reading %s", {long_name.c_str()});
  // 14 characters of template and 65 of the name leave the last of 80 bytes for the terminator.
  EXPECT_EQ(std::string(message), "Error reading " + std::string(65, 'n'));
  // %x and %n use up no argument, so %s still gets the first; %d finds none left and prints
  // nothing. Inserted text is not scanned again.
  format_text(message, sizeof message, "%x %n %s %d %%", {"typed %s"});
  EXPECT_STREQ(message, "%x %n typed %s  %");
  char one[1] = {'z'};
  format_text(one, 1, "abc", {});
  EXPECT_EQ(one[0], '\0');
}
