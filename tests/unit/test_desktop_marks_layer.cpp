#include <gtest/gtest.h>

#include "platform/dos/mouse_driver.h"
#include "platform/host/desktop/desktop_marks_layer.h"
#include "platform/host/scripted/scripted_host.h"
#include "viewer/command_input.h"
#include "viewer/mouse.h"
#include "viewer/screen.h"
#include "viewer/view_state.h"

namespace {

// Borders and span in the window's columns for marks over a window start and column step.
TEST(DesktopMarksLayer, MarksShowWhereTheVisibleWindowHoldsThem) {
  struct Case {
    uint32_t left, right, window_start;
    uint16_t step;
    MarksLayer expected;
  } cases[] = {
      {0, 64000, 0, 100, {true, 0, 640, 0, 640}},              // the start: the whole block plays
      {16000, 37300, 0, 100, {true, 160, 373, 160, 373}},      // clicks at x 160 and 373
      {37300, 16000, 0, 100, {true, 373, 160, 0, 0}},          // right before left: nothing plays
      {16050, 16050, 0, 100, {true, 161, 161, 0, 0}},          // between two columns' samples
      {0, 70000, 64000, 100, {true, -1, 60, 0, 60}},           // block 1: the left mark before it
      {0, 200000, 64000, 100, {true, -1, -1, 0, 640}},         // both outside, the span across it
      {130000, 140000, 64000, 100, {true, -1, -1, 640, 640}},  // both past it: nothing shaded
      {102405, 64000, 102400, 1, {true, 5, -1, 0, 0}},         // zoomed, block 1, section 60
      {102405, 103040, 102400, 1, {true, 5, 640, 5, 640}},     // the right mark past the last column
      {102405, 103041, 102400, 1, {true, 5, -1, 5, 640}},
      {256000, 256000, 255360, 1, {true, 640, 640, 0, 0}},  // the end of the area
  };
  for (const Case& c : cases) {
    MarksLayer layer = marks_layer_of(c.left, c.right, c.window_start, c.step);
    EXPECT_EQ(layer.left_border, c.expected.left_border) << c.left << " " << c.right << " " << c.window_start;
    EXPECT_EQ(layer.right_border, c.expected.right_border) << c.left << " " << c.right << " " << c.window_start;
    EXPECT_EQ(layer.span_first, c.expected.span_first) << c.left << " " << c.right << " " << c.window_start;
    EXPECT_EQ(layer.span_end, c.expected.span_end) << c.left << " " << c.right << " " << c.window_start;
  }
}

// The layer reads the marks the program shows in its status line, over the view on screen.
class MarksFromTheScreen : public ::testing::Test {
 protected:
  uint32_t left = 0, right = 64000;

  void SetUp() override {
    script_start();
    script_mouse_fitted(true);
    mouse_present = mouse_reset() != 0 ? 1 : 0;
    mouse_set_range(mouse_axis_horizontal, 0, 640);
    mouse_set_range(mouse_axis_vertical, 0, 480);
    init_screen();
  }

  static uint64_t at(uint64_t after_ms) { return machine.now_ticks + ms(after_ms); }

  // Left button at x_left, right button at x_right, both in the waveform, then a key ends the wait.
  void set_marks(int x_left, int x_right) {
    script_mouse(at(1), x_left, 100, button_left);
    script_mouse(at(3), x_left, 100, 0);
    script_mouse(at(5), x_right, 100, button_right);
    script_mouse(at(7), x_right, 100, 0);
    script_key(at(9), 0x25, 'k');
    get_command(left, right);
  }
};

TEST_F(MarksFromTheScreen, TheLayerFollowsTheStatusLine) {
  EXPECT_FALSE(desktop_marks_layer_now().shown);  // no status line yet
  view = {0, whole_block_step, 2, 0};
  set_marks(300, 450);
  ASSERT_EQ(left, 158000u);
  ASSERT_EQ(right, 173000u);
  EXPECT_EQ(desktop_marks_layer_now(), marks_layer_of(158000, 173000, 128000, 100));
  EXPECT_EQ(desktop_marks_layer_now().left_border, 300);

  view = {1, zoomed_step, 1, 60};
  set_marks(5, 640);
  ASSERT_EQ(left, 102405u);
  EXPECT_EQ(desktop_marks_layer_now(), marks_layer_of(102405, 103040, 102400, 1));
  EXPECT_EQ(desktop_marks_layer_now().right_border, 640);

  restore_screen();
  EXPECT_FALSE(desktop_marks_layer_now().shown);  // back in text mode
}

}  // namespace
