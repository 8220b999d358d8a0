/*
 * Runs the whole program through run_sampler on scripted input and checks what it leaves behind:
 * the view, the marks, the message box, the text mode and the freed memory. Input is scheduled
 * before the call, because run_sampler returns only after a command to quit, with the number of
 * text rows. The ways out that end the process instead are run as death tests, in a child process
 * whose exit code and error output are matched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_memory.h"
#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/scan_codes.h"
#include "screen_text.h"
#include "viewer/command_loop.h"
#include "viewer/program_state.h"
#include "viewer/view_state.h"

namespace {

constexpr uint16_t button_left = 1;
// The least conventional memory the program starts with: 16002 paragraphs of 16 bytes. One byte
// less takes the out-of-memory exit.
constexpr uint32_t buffer_bytes = 256032;

// Comparing views as text makes a failed check print each field by name.
std::string describe(const ViewState& v) {
  return "zoom " + std::to_string(v.zoom) + " step " + std::to_string(v.column_step) + " block " +
         std::to_string(v.block) + " section " + std::to_string(v.section);
}

MachineConfig with_memory(uint32_t bytes) {
  MachineConfig config = script_default_config();
  config.conventional_memory_bytes = bytes;
  return config;
}

// Types `keys` from 20 ms on, then Esc, and runs the program to its end.
int run_typing(const char* keys) {
  // Later events are timed from script_typing's result, so Esc follows the last key however many
  // are typed.
  uint64_t after = script_typing(ms(20), keys);
  script_key(after + ms(1), scan_esc, 27);
  return run_sampler();
}

TEST(CommandLoop, StartsSilentInTheWholeBlockViewWithTheStartingMarks) {
  script_start();
  run_typing("");
  EXPECT_EQ(describe(view), describe({0, 100, 0, 0}));
  EXPECT_EQ(program.left_mark, 0u);
  EXPECT_EQ(program.right_mark, 64000u);
  EXPECT_EQ(program.rate_code, 132);
  // The guard bytes behind the sample area must be silent too. ASSERT stops at the first wrong
  // byte instead of reporting each of some 256000.
  for (uint32_t offset = 0; offset < sample_area_bytes + guard_bytes; ++offset) {
    ASSERT_EQ(sample_at(program.buffer, offset), silence) << offset;
  }
}

// Codes are dispatched by value: typed characters that share a code with a key or a menu item
// act as that key or item.
TEST(CommandLoop, TypedCharactersActAsTheKeysAndItemsThatShareTheirCodes) {
  // 'Q' is 0x51, Page Down's scan code, and 'I' is 0x49, Page Up's; '<' is 0x3C, the zoom key's.
  // Codes 6 and 2 are the menu items for the next block and the zoom. Scrolling stops at blocks 0
  // and 3, and zooming in goes to the section holding the left mark, so "QQ<" lands in block 0 and
  // not in block 2.
  struct Case {
    const char* keys;
    ViewState view;
  } cases[] = {
      {"Q", {0, 100, 1, 0}},         {"QQQQQ", {0, 100, 3, 0}},  {"QQI", {0, 100, 1, 0}}, {"I", {0, 100, 0, 0}},
      {"\x06\x06", {0, 100, 2, 0}},  {"QQ<", {1, 1, 0, 0}},      {"<Q", {1, 1, 0, 1}},    {"<QQI", {1, 1, 0, 1}},
      {"\x02", {1, 1, 0, 0}},        {"<\x02Q", {0, 100, 1, 0}}, {";Q", {0, 100, 1, 0}},  {"\x01Q", {0, 100, 1, 0}},
      {"xk\r\x07Q", {0, 100, 1, 0}},
  };
  for (const Case& c : cases) {
    script_start();
    EXPECT_EQ(run_typing(c.keys), 25);
    EXPECT_EQ(describe(view), describe(c.view)) << '"' << c.keys << '"';
  }
}

TEST(CommandLoop, LoadCodesPromptForAFileName) {
  // '>' is 0x3E, the same code as the extended key below, and 4 is the menu item's. The Enter
  // after it gives an empty file name, which cannot be opened.
  for (const char* key : {">", "\x04"}) {
    script_start();
    run_typing((std::string(key) + "\r").c_str());
    EXPECT_EQ(message_box_text(), "Could not open") << int(key[0]);
  }
  script_start();
  script_extended_key(ms(20), 0x3E);
  run_typing("\r");
  EXPECT_EQ(message_box_text(), "Could not open");
}

// A menu label held down repeats its command on every turn, so the scrolls run to the end.
TEST(CommandLoop, MenuClicksScrollQuitOrAreIgnored) {
  // x 600 is item 6, forward, and x 10 is item 0, back. 635 and 640 both fall on item 7, which
  // leaves the view alone.
  struct Case {
    const char* keys_first;
    int x;
    ViewState view;
  } cases[] = {
      {"", 600, {0, 100, 3, 0}},
      {"QQQ", 10, {0, 100, 0, 0}},
      {"Q", 635, {0, 100, 1, 0}},
      {"Q", 640, {0, 100, 1, 0}},
  };
  for (const Case& c : cases) {
    script_start();
    uint64_t after = script_typing(ms(20), c.keys_first);
    script_mouse(after + ms(1), c.x, 320, button_left);
    script_mouse(after + ms(4), c.x, 320, 0);
    script_key(after + ms(6), scan_esc, 27);
    EXPECT_EQ(run_sampler(), 25);
    EXPECT_EQ(describe(view), describe(c.view)) << "click at x " << c.x;
  }
}

TEST(CommandLoop, QuitReturnsTheRowsOfTheRestoredTextModeAndReleasesTheBuffer) {
  enum Way { escape, control_e, menu };
  for (Way way : {escape, control_e, menu}) {
    SCOPED_TRACE(way);
    // With room for exactly one buffer, the allocation after the run can succeed only if the
    // program has released its own.
    script_start(with_memory(buffer_bytes));
    // 43 rows differ from the 25 the other tests see, so the result has to come from the restored
    // text mode.
    script_console_rows(43);
    if (way == escape) script_key(ms(20), scan_esc, 27);
    if (way == control_e) script_typing(ms(20), "\x05");
    // x 500 is item 5, the code that Ctrl-E types as a character.
    if (way == menu) script_mouse(ms(20), 500, 330, button_left);
    EXPECT_EQ(run_sampler(), 43);
    EXPECT_FALSE(framebuffer.in_graphics_mode);
    uint16_t segment = 0;
    EXPECT_EQ(alloc_paragraphs(sample_buffer_paragraphs, segment), 0);  // the exact room is free again
  }
}

// The click in block 2 sets the mark to 128000 + 300 * 100 = 158000. Zooming then shows the
// section holding it: 30000 / 640, rounded down, is 46.
TEST(CommandLoop, ClickedLeftMarkChoosesTheZoomedSection) {
  script_start();
  uint64_t after = script_typing(ms(20), "QQ");
  script_mouse(after + ms(1), 300, 100, button_left);
  script_mouse(after + ms(3), 300, 100, 0);
  script_extended_key(after + ms(5), 0x3C);
  script_key(after + ms(7), scan_esc, 27);
  run_sampler();
  EXPECT_EQ(program.left_mark, 158000u);
  EXPECT_EQ(describe(view), describe({1, 1, 2, 46}));
  EXPECT_EQ(screen_text(1, 3, 61), "Left:  158000     Right:   64000     Block: 2    Section:  46");
}

// Commands change the view just as they do with a display; only the graphics mode is missing.
TEST(CommandLoop, CarriesOnWithoutADisplay) {
  script_start();
  script_display_available(false);
  run_typing("QQ<Q");
  EXPECT_EQ(describe(view), describe({1, 1, 0, 1}));
  EXPECT_FALSE(framebuffer.in_graphics_mode);
}

TEST(CommandLoop, ExactlyTheBufferSizeIsEnoughMemory) {
  script_start(with_memory(buffer_bytes));
  EXPECT_EQ(run_typing(""), 25);
}

// At exit, what the user saw: the message box, whether the key had been waited for, the mode.
uint64_t out_of_memory_key_ticks;
// Registered with atexit, because the program exits inside run_sampler and nothing after that call
// runs. The state goes to the error output, which the death test can match. The key's time is a
// global since such a handler takes no arguments.
void report_out_of_memory_exit() {
  std::fprintf(stderr, "[%s] key waited for: %d, text mode: %d\n", message_box_text().c_str(),
               machine.now_ticks >= out_of_memory_key_ticks, !framebuffer.in_graphics_mode);
}

TEST(CommandLoopDeathTest, TooLittleMemoryShowsTheMessageWaitsForAKeyAndExitsWith255) {
  for (uint32_t bytes : {buffer_bytes - 1, uint32_t(0), uint32_t(100000)}) {
    SCOPED_TRACE(bytes);
    EXPECT_EXIT(
        {
          script_start(with_memory(bytes));
          out_of_memory_key_ticks = ms(300);
          script_key(out_of_memory_key_ticks, 0x39, ' ');
          std::atexit(report_out_of_memory_exit);
          run_sampler();
        },
        ::testing::ExitedWithCode(255),
        "\\[Not enough memory for data\\.  Press any key\\.\\.\\.\\] key waited for: 1, text mode: 1");
  }
}

// The break comes 20 ms after the 'Q', when the loop is back waiting for input. 130 is the usual
// status for an interrupted program, 128 + 2.
TEST(CommandLoopDeathTest, BreakWhileWaitingForACommandEndsWith130) {
  EXPECT_EXIT(
      {
        script_start();
        script_typing(ms(20), "Q");
        script_break(ms(40));
        run_sampler();
      },
      ::testing::ExitedWithCode(130), "");
}

}  // namespace
