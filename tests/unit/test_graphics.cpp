/*
 * Checks line, rectangle, palette and text drawing by reading back the framebuffer of a scripted
 * host. The fixture sets graphics mode and one ink colour, so the pixel helpers can count and
 * locate whatever a test draws. The mode tests stand apart from the fixture because they need
 * their own host setup before the first mode change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/graphics.h"
#include "platform/host/scripted/scripted_host.h"
#include "screen_pixels.h"
#include "screen_text.h"

namespace {

// A fresh 640x480 screen drawing and writing in index 7.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    script_start();
    // The result is the number of text rows, 30 here. A failed assertion in SetUp also keeps the
    // test body from running.
    ASSERT_EQ(set_video_mode(video_mode_640x480x16), 30);
    set_colour(ink_index);
    set_text_colour(ink_index);
  }
  static int ink_count() {
    int count = 0;
    for (int y = 0; y < screen_height; ++y) count += int(ink_columns(y).size());
    return count;
  }
};

TEST_F(Graphics, LinesAreConnectedWithOnePixelPerStepOfTheLongerAxis) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {
      {0, 147, 639, 147}, {5, 20, 5, 275},  {5, 275, 5, 20}, {10, 10, 11, 200},  {300, 100, 200, 140},
      {0, 0, 639, 479},   {639, 0, 0, 479}, {7, 7, 7, 7},    {100, 50, 101, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " to " + std::to_string(c.x1) + "," +
                 std::to_string(c.y1));
    // Painting the whole screen in the background index removes the previous case's line, which
    // would otherwise add to the count.
    set_colour(background_index);
    draw_rectangle(rectangle_fill, 0, 0, 639, 479);
    set_colour(ink_index);
    move_to(int16_t(c.x0), int16_t(c.y0));
    line_to(int16_t(c.x1), int16_t(c.y1));
    int dx = std::abs(c.x1 - c.x0), dy = std::abs(c.y1 - c.y0);
    // Both ends are drawn: 10,10 to 11,200 takes 190 steps and 191 pixels, and a line from a point
    // to itself takes one.
    EXPECT_EQ(ink_count(), std::max(dx, dy) + 1);
    EXPECT_EQ(framebuffer.pixels[c.y0][c.x0], ink_index);
    EXPECT_EQ(framebuffer.pixels[c.y1][c.x1], ink_index);
    // Along the longer axis every step holds one pixel, at most one off its neighbour's minor place.
    bool x_major = dx >= dy;
    // -1 means there is no neighbour to compare yet.
    int previous_minor = -1;
    // Ends may come in either order, so the walk goes from the smaller to the larger.
    for (int major = std::min(x_major ? c.x0 : c.y0, x_major ? c.x1 : c.y1);
         major <= std::max(x_major ? c.x0 : c.y0, x_major ? c.x1 : c.y1); ++major) {
      std::vector<int> lit = x_major ? ink_rows(major) : ink_columns(major);
      // Must stop the test on failure, since lit[0] is read below.
      ASSERT_EQ(lit.size(), 1u) << major;
      if (previous_minor >= 0) {
        EXPECT_LE(std::abs(lit[0] - previous_minor), 1) << major;
      }
      previous_minor = lit[0];
    }
  }
}

TEST_F(Graphics, RectanglesTakeTheirCornersInEitherOrderAndClipAtTheScreen) {
  draw_rectangle(rectangle_outline, 639, 349, 0, 18);
  EXPECT_EQ(ink_columns(18), span(0, 639));
  EXPECT_EQ(ink_columns(349), span(0, 639));
  EXPECT_EQ(ink_rows(0), span(18, 349));
  EXPECT_EQ(ink_rows(639), span(18, 349));
  // The corners belong to the horizontal edges, so each vertical edge adds 330 pixels, 1940 in
  // all.
  EXPECT_EQ(ink_count(), 2 * 640 + 2 * (349 - 18 - 1));
  // Sorted and clipped, this covers columns 630 to 639 and rows 470 to 479.
  draw_rectangle(rectangle_fill, 700, 470, 630, 500);  // mostly off the screen
  EXPECT_TRUE(all_background(0, 350, 629, 479));
  EXPECT_EQ(ink_rows(635, 460, 479), span(470, 479));
}

TEST_F(Graphics, PaletteChangesRecolourAtOnceAndRefuseBadValues) {
  uint8_t before[16][3];
  std::memcpy(before, framebuffer.palette, sizeof before);
  // Indexes run from 0 to 15 and each of the three colour bytes from 0 to 63. 0x40 is 64, one too
  // many, tried in each byte in turn; the last value sets a bit above all three.
  struct Case {
    int16_t index;
    int32_t colour;
  } refused[] = {{16, 0}, {-1, 0}, {3, 0x40}, {3, 0x4000}, {3, 0x400000}, {3, 0x01000000}};
  for (const Case& c : refused) EXPECT_EQ(remap_palette(c.index, c.colour), -1) << c.index << " " << c.colour;
  EXPECT_EQ(std::memcmp(before, framebuffer.palette, sizeof before), 0);
  int32_t grey = 42 | 42 << 8 | 42 << 16;
  EXPECT_EQ(remap_palette(0, 0x2A2A2A), 0);  // index 0 showed black
  EXPECT_EQ(remap_palette(7, 0), grey);      // index 7 showed light grey
  // The call returns the colour it replaces, packed with the first palette component in the low
  // byte. So 0x3F0102 is stored as 2, 1, 63.
  EXPECT_EQ(remap_palette(3, 0x3F0102), before[3][0] | before[3][1] << 8 | before[3][2] << 16);
  EXPECT_EQ(framebuffer.palette[3][0], 2);
  EXPECT_EQ(framebuffer.palette[3][1], 1);
  EXPECT_EQ(framebuffer.palette[3][2], 63);
}

TEST_F(Graphics, TextCoversWhatWasThereAndWrapsAtColumn80) {
  set_text_position(5, 10);
  output_text("WWWWWW");
  set_text_position(5, 10);
  // Narrow characters show that the whole cell is repainted, with no part of the W left.
  output_text("i.");
  EXPECT_EQ(screen_text(5, 10, 6), "i.WWWW");
  set_text_position(7, 78);
  output_text("abcde");
  EXPECT_EQ(screen_text(7, 78, 3), "abc");
  EXPECT_EQ(screen_text(8, 1, 2), "de");
  // The call returns the position held before the move.
  EXPECT_EQ(set_text_position(1, 1).column, 3);  // left just after the last character
}

TEST(GraphicsMode, ComesBackToTheStartingTextModeWithItsRows) {
  script_start();
  script_console_rows(50);
  EXPECT_EQ(set_video_mode(video_mode_640x480x16), 30);
  EXPECT_TRUE(framebuffer.in_graphics_mode);
  EXPECT_EQ(set_video_mode(video_mode_default), 50);
  EXPECT_FALSE(framebuffer.in_graphics_mode);
  // Starts afresh so that the missing display is met from text mode; the mode change then gives 0
  // rows and the mode stays as it was.
  script_start();
  script_display_available(false);
  EXPECT_EQ(set_video_mode(video_mode_640x480x16), 0);
  EXPECT_FALSE(framebuffer.in_graphics_mode);
}

}  // namespace
