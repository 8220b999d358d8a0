#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/graphics.h"
#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/scan_codes.h"
#include "screen_pixels.h"
#include "screen_text.h"
#include "viewer/command_loop.h"
#include "viewer/screen.h"

namespace {

// The screen as the user first sees it: started, and quit with Esc before anything else, so
// that it holds the first redraw and the first status line (quit draws nothing more).
class StartUpScreen : public ::testing::Test {
 protected:
  uint8_t text_mode_palette[16][3];

  void SetUp() override {
    script_start();
    std::memcpy(text_mode_palette, framebuffer.palette, sizeof text_mode_palette);
    script_key(ms(20), scan_esc, 27);
    ASSERT_EQ(run_sampler(), 25);
  }
};

TEST_F(StartUpScreen, ShowsBlackOnLightGreyAndLeavesTheOtherColours) {
  for (int index = 0; index < 16; ++index) {
    SCOPED_TRACE("index " + std::to_string(index));
    const uint8_t* expected = text_mode_palette[index];
    const uint8_t grey[3] = {42, 42, 42}, black[3] = {0, 0, 0};
    if (index == 0) expected = grey;
    if (index == 7) expected = black;
    EXPECT_EQ(framebuffer.palette[index][0], expected[0]);
    EXPECT_EQ(framebuffer.palette[index][1], expected[1]);
    EXPECT_EQ(framebuffer.palette[index][2], expected[2]);
  }
}

TEST_F(StartUpScreen, FrameDividerAndSilentTraceAfterTheFirstRedraw) {
  // Whole rows of ink: the frame's top and bottom edges, the flat trace, the divider.
  for (int y : {18, 147, 300, 349}) EXPECT_EQ(ink_columns(y), span(0, 639)) << "row " << y;
  // The side edges survive only outside the cleared waveform area; the trace crosses them at 147.
  std::vector<int> side_rows = {18, 19, 147};
  for (int y = 300; y <= 349; ++y) side_rows.push_back(y);
  for (int x : {0, 639}) EXPECT_EQ(ink_rows(x), side_rows) << "column " << x;
  // Inside the frame nothing but the trace, the divider and the menu labels.
  for (int y = 19; y <= 348; ++y) {
    if (y == 147 || y == 300 || (y >= 320 && y <= 335)) continue;
    EXPECT_TRUE(all_background(1, y, 638, y)) << "row " << y;
  }
  EXPECT_TRUE(all_background(0, 16, 639, 17));
  EXPECT_TRUE(all_background(0, 350, 639, 479));  // message box and below
}

TEST_F(StartUpScreen, MenuLabelsStandAtTheirColumnsOfRow21) {
  struct Label {
    int column;
    const char* text;
  } labels[] = {
      {3, "< <== >"}, {14, "<play>"}, {26, "<zoom>"}, {37, "<recrd>"}, {49, " <load>"}, {60, "<quit>"}, {72, "< ==> >"},
  };
  // Cells 1 and 80 hold the frame's side edges, so the row is read from column 2 to 79.
  std::string expected(78, ' ');
  for (const Label& label : labels) expected.replace(size_t(label.column - 2), std::strlen(label.text), label.text);
  EXPECT_EQ(screen_text(21, 2, 78), expected);
  // Item 4's leading blank: its cell is background only and the '<' stands in the next one.
  EXPECT_TRUE(all_background(384, 320, 391, 335));
  EXPECT_FALSE(all_background(392, 320, 399, 335));
  // The labels take the rows 320..335 only.
  EXPECT_TRUE(all_background(1, 319, 638, 319));
  EXPECT_TRUE(all_background(1, 336, 638, 336));
}

TEST_F(StartUpScreen, StatusLineShowsTheStartingMarksBlockAndSection) {
  EXPECT_EQ(screen_text(1, 3, 61), "Left:       0     Right:   64000     Block: 0    Section:   0");
  EXPECT_TRUE(all_background(0, 0, 15, 15));
  EXPECT_TRUE(all_background(504, 0, 639, 15));
}

// The message box is exactly (0,360)-(639,420), and a message stays until the next one.
TEST(MessageBox, ClearsItsRectangleOnlyAndKeepsTheLastMessageOverRedraws) {
  script_start();
  init_screen();
  set_colour(7);
  draw_rectangle(rectangle_fill, 0, 0, 639, 479);
  show_message("Could not open nothing.snd");
  for (int y = 0; y < screen_height; ++y) {
    bool inside = y >= 360 && y <= 420;
    std::vector<int> expected = inside ? std::vector<int>{} : span(0, 639);
    if (y >= 400 && y <= 415) continue;  // the text row
    ASSERT_EQ(ink_columns(y), expected) << "row " << y;
  }
  EXPECT_EQ(message_box_text(), "Could not open nothing.snd");
  draw_waveform({0x1000, 0});  // a trace of whatever memory holds there
  EXPECT_EQ(message_box_text(), "Could not open nothing.snd");
  show_message("Rate: ");
  EXPECT_EQ(message_box_text(), "Rate:");
}

}  // namespace
