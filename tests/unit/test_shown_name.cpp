#include <gtest/gtest.h>

#include <string>

#include "files/shown_name.h"

TEST(ShownName, EscapesControlBytesAndInvalidUtf8) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"demo.snd", "demo.snd"},
      {"a take.snd", "a take.snd"},
      {"", ""},
      {"two\nlines.snd", "two\\nlines.snd"},
      {"tab\there\r", "tab\\there\\r"},
      {"back\\slash", "back\\\\slash"},
      {"\x1b[2Jclear", "\\033[2Jclear"},
      {"del\x7f", "del\\177"},
      {std::string("nul\0x", 5), "nul\\000x"},
      {"\xff.snd", "\\377.snd"},
      {"caf\xc3\xa9.snd", "caf\xc3\xa9.snd"},                            // é, valid UTF-8
      {"\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xe2\x82\xac\xf0\x9f\x8e\xb5"},  // € and a 4-byte note
      {"cut\xc3", "cut\\303"},                                           // a character cut short
      {"\xc3(", "\\303("},                                               // a lead byte without its follower
      {"\xc0\xaf", "\\300\\257"},                                        // an overlong "/"
      {"\xe0\x80\x8a", "\\340\\200\\212"},                               // an overlong newline
      {"\xed\xa0\x80", "\\355\\240\\200"},                               // a surrogate
      {"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},                      // beyond U+10FFFF
      {"\xc2\x9b"
       "1m",
       "\\302\\2331m"},                  // the C1 control CSI
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0, the first after C1
  };
  for (const Case& c : cases) EXPECT_EQ(shown_name(c.name), c.shown) << c.name;
}
