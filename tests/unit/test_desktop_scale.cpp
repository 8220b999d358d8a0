#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/graphics.h"
#include "platform/host/desktop/desktop_scale.h"

namespace {

constexpr int widest = 8192;

TEST(DesktopScale, TheFrameKeeps4To3CentredAtAnySize) {
  struct Case {
    int width, height;
    ScaleRule rule;
    FrameLayout expected;
  } cases[] = {
      {1200, 900, ScaleRule::fill, {0, 0, 1200, 900}},
      {1280, 800, ScaleRule::fill, {106, 0, 1067, 800}},  // full screen on a 16:10 display
      {1000, 800, ScaleRule::fill, {0, 25, 1000, 750}},
      {1280, 960, ScaleRule::fill, {0, 0, 1280, 960}},
      {1000, 800, ScaleRule::whole, {180, 160, 640, 480}},
      {1280, 800, ScaleRule::whole, {320, 160, 640, 480}},
      {1600, 1200, ScaleRule::whole, {160, 120, 1280, 960}},
      {500, 400, ScaleRule::whole, {0, 12, 500, 375}},  // no whole factor fits: the fill's size
      {641, 1, ScaleRule::fill, {320, 0, 1, 1}},
      {10000, 10, ScaleRule::fill, {4993, 0, 13, 10}},
      {1, 641, ScaleRule::fill, {0, 320, 1, 1}},
      {0, 0, ScaleRule::fill, {0, 0, 0, 0}},
      {20000, 20000, ScaleRule::fill, {5904, 6928, 8192, 6144}},  // never wider than the rows hold
  };
  for (const Case& c : cases) {
    FrameLayout layout = frame_layout(c.width, c.height, c.rule, widest);
    EXPECT_EQ(layout.left, c.expected.left) << c.width << "x" << c.height;
    EXPECT_EQ(layout.top, c.expected.top) << c.width << "x" << c.height;
    EXPECT_EQ(layout.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(layout.height, c.expected.height) << c.width << "x" << c.height;
  }
}

// Each screen pixel is shown by as much of the window as its share of the frame, and a window
// pixel blends two screen pixels only where it straddles their border; whole scales never blend.
TEST(DesktopScale, WindowPixelsAverageTheScreenPixelsTheyCover) {
  for (int frame : {640, 641, 800, 1067, 1200, 1280, 1919, 2560}) {
    std::vector<double> coverage(screen_width);
    int blended = 0;
    for (int p = 0; p < frame; ++p) {
      PixelTap tap = pixel_tap(p, frame, screen_width);
      ASSERT_LT(tap.source, screen_width);
      // The span [p, p + 1) x 640 / frame starts in the tap's pixel.
      EXPECT_EQ(tap.source, p * screen_width / frame) << frame << " " << p;
      bool straddles = (p + 1) * screen_width > (tap.source + 1) * frame && tap.source + 1 < screen_width;
      if (!straddles) {
        EXPECT_EQ(tap.next_weight, 0) << frame << " " << p;
      }
      blended += tap.next_weight != 0;
      coverage[tap.source] += (256 - tap.next_weight) / 256.0;
      if (tap.next_weight) coverage[tap.source + 1] += tap.next_weight / 256.0;
    }
    for (int x = 0; x < screen_width; ++x) {
      EXPECT_NEAR(coverage[x], double(frame) / screen_width, 0.01) << frame << " " << x;
    }
    if (frame % screen_width == 0) {
      EXPECT_EQ(blended, 0) << frame;
    }
  }
}

TEST(DesktopScale, BelowOneToOneEachWindowPixelIsTheNearestScreenPixel) {
  EXPECT_EQ(pixel_tap(0, 13, screen_width).source, 24);
  EXPECT_EQ(pixel_tap(12, 13, screen_width).source, 615);
  EXPECT_EQ(pixel_tap(0, 1, screen_width).source, 320);
  EXPECT_EQ(pixel_tap(6, 13, screen_width).next_weight, 0);
}

// A click in the middle of each screen pixel's span of the window finds that pixel, whatever the
// scale, on a display of one or two pixels per window pixel.
TEST(DesktopScale, WindowPositionsMapBackThroughTheScale) {
  struct Case {
    int window_width, window_height;
    double pixels_per_window_pixel;
  } cases[] = {{1200, 900, 1}, {1280, 800, 1}, {641, 481, 1}, {1200, 900, 2}, {1000, 800, 1}};
  for (const Case& c : cases) {
    double ratio = c.pixels_per_window_pixel;
    FrameLayout layout =
        frame_layout(int(c.window_width * ratio), int(c.window_height * ratio), ScaleRule::fill, widest);
    double window_left = layout.left / ratio, window_top = layout.top / ratio;
    double window_width = layout.width / ratio, window_height = layout.height / ratio;
    for (int x = 0; x < screen_width; ++x) {
      int window_x = int(window_left + (x + 0.5) * window_width / screen_width);
      int window_y = int(window_top + (x % screen_height + 0.5) * window_height / screen_height);
      ScreenPixel pixel = screen_pixel_at(layout, window_x, window_y, ratio, ratio);
      if (window_x + 1 >= window_left + window_width) {
        EXPECT_EQ(pixel.x, screen_width) << c.window_width << " " << x;
      } else {
        EXPECT_EQ(pixel.x, x) << c.window_width << "x" << c.window_height << " ratio " << ratio;
      }
      EXPECT_EQ(pixel.y, x % screen_height) << c.window_width << "x" << c.window_height << " ratio " << ratio;
    }
    // Outside the frame, the frame's edge: x 640 right of it.
    ScreenPixel corner = screen_pixel_at(layout, 0, 0, ratio, ratio);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    ScreenPixel far = screen_pixel_at(layout, c.window_width - 1, c.window_height - 1, ratio, ratio);
    EXPECT_EQ(far.x, screen_width);
    EXPECT_EQ(far.y, screen_height - 1);
  }
}

TEST(DesktopScale, AWindowWithNoFrameMapsToTheCorner) {
  FrameLayout none = frame_layout(0, 0, ScaleRule::fill, widest);
  ScreenPixel pixel = screen_pixel_at(none, 0, 0, 1, 1);
  EXPECT_EQ(pixel.x, 0);
  EXPECT_EQ(pixel.y, 0);
}

}  // namespace
