/*
 * Drives the console's line input, key input and exit paths on a scripted host. Input tests queue
 * keys, a break or the end of input at machine times, then make the call that meets them. Replies
 * are checked both in the caller's buffer and on the screen. Cases that end the program are death
 * tests, so the exit happens in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_console.h"
#include "platform/dos/graphics.h"
#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/scan_codes.h"
#include "screen_text.h"
#include "viewer/screen.h"

namespace {

// A prompt written in the message box; the reply is echoed right after it.
class LineInput : public ::testing::Test {
 protected:
  char buffer[32];

  void SetUp() override {
    script_start();
    init_screen();
    show_message("> ");
    // Old text lets a test tell an untouched buffer from an emptied one.
    std::strcpy(buffer, "old.snd");
  }
};

TEST_F(LineInput, EchoesAndEditsTheLineAndCutsItToCapacity) {
  // The capacity counts the closing zero: with 4, "abcdef" keeps "abc", and in "abc\bdef" the
  // backspace frees one place, which d takes, giving "abd". Escape drops all typed so far.
  struct Case {
    const char* typed;
    uint16_t capacity;
    const char* stored;
  } cases[] = {
      {"abc\r", 10, "abc"},
      {"abx\bc\r", 10, "abc"},
      {"\b\bab\r", 10, "ab"},
      {"abc\x1bxy\r", 10, "xy"},
      {"abcdef\r", 4, "abc"},
      {"abc\bdef\r", 4, "abd"},
      {"\r", 10, ""},
      {"a b\r", 10, "a b"},
      {"123456789\r", 10, "123456789"},
      {"1234567890\r", 10, "123456789"},
  };
  for (const Case& c : cases) {
    show_message("> ");
    // The clock runs on from case to case, so keys are timed from now.
    script_typing(machine.now_ticks + ms(1), c.typed);
    read_line(buffer, c.capacity);
    EXPECT_STREQ(buffer, c.stored) << '"' << c.typed << '"';
    std::string echo = std::string("> ") + c.stored;
    // An empty reply leaves "> ", compared as ">" because trailing spaces are cut.
    EXPECT_EQ(message_box_text(), echo.substr(0, echo.find_last_not_of(' ') + 1)) << '"' << c.typed << '"';
  }
}

TEST_F(LineInput, EndOfInputLeavesTheBufferAsItWas) {
  for (const char* typed : {"", "new"}) {
    uint64_t after = script_typing(machine.now_ticks + ms(1), typed);
    script_end_of_input(after + ms(1));
    read_line(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "old.snd") << '"' << typed << '"';
  }
}

TEST(KeyInput, ExtendedKeysGiveZeroThenTheirScanCodeAndTestingTakesNothing) {
  script_start();
  script_extended_key(ms(1), scan_f1);
  script_typing(ms(2), "a");
  // The loop body is empty, so polling itself must bring on the key due at 1 ms.
  while (!key_waiting()) {
  }
  EXPECT_NE(key_waiting(), 0);
  EXPECT_EQ(read_key(), 0);
  EXPECT_NE(key_waiting(), 0);  // the scan code is still to come
  EXPECT_EQ(read_key(), scan_f1);
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(key_waiting(), 0);
}

// For example, 511 is 0x1FF and -1 is 0xFFFF, so both end with 255.
TEST(ConsoleDeathTest, ExitStatusIsTheLowByteOfTheCode) {
  struct Case {
    int16_t code;
    int status;
  } cases[] = {{-1, 255}, {0, 0}, {130, 130}, {256, 0}, {-256, 0}, {511, 255}};
  for (const Case& c : cases) EXPECT_EXIT(exit_program(c.code), ::testing::ExitedWithCode(c.status), "") << c.code;
}

TEST(ConsoleDeathTest, BreakEndsTheProgramAt130AtTheNextConsoleCall) {
  // No Enter is queued, so read_line is still waiting when the break comes.
  EXPECT_EXIT(
      {
        script_start();
        script_typing(ms(1), "abc");
        script_break(ms(10));
        char line[16];
        read_line(line, sizeof line);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EXIT(
      {
        script_start();
        script_break(ms(10));
        read_key();
      },
      ::testing::ExitedWithCode(130), "");
}

// A break from a signal ends the program with the status the host gives it; a second break
// before the end, the window closed after a SIGTERM say, does not change it.
TEST(ConsoleDeathTest, FirstBreakGivesTheExitStatus) {
  EXPECT_EXIT(
      {
        script_start();
        console_break(143);
        console_break();
        key_waiting();
      },
      ::testing::ExitedWithCode(143), "");
}

}  // namespace
