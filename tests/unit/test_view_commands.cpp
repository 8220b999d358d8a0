/*
 * Checks how scrolling and zooming change a ViewState, and how window_start and
 * mark_offset_of_column relate that state to sample offsets. Tables give the state before and
 * after; each loop changes a copy, so the starting state is still there for the failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "viewer/view_commands.h"
#include "viewer/view_state.h"

namespace {

// One string holds all four fields, so a single EXPECT_EQ compares and prints a whole state.
std::string describe(const ViewState& v) {
  return "zoom " + std::to_string(v.zoom) + " step " + std::to_string(v.column_step) + " block " +
         std::to_string(v.block) + " section " + std::to_string(v.section);
}

// At 100 samples a column, 640 columns cover a block of 64000 samples.
constexpr ViewState whole(int16_t block) { return {0, 100, block, 0}; }
// At one sample a column a section is 640 samples, so sections 0 to 99 fill a block.
constexpr ViewState zoomed(int16_t block, int16_t section) { return {1, 1, block, section}; }

TEST(Scrolling, MovesByBlockOrSectionAndStopsAtTheEnds) {
  enum Direction { left, right };
  struct Case {
    ViewState before;
    Direction direction;
    ViewState after;
  } cases[] = {
      {whole(0), left, whole(0)},          {whole(2), left, whole(1)},           {whole(3), right, whole(3)},
      {whole(1), right, whole(2)},         {zoomed(0, 99), right, zoomed(1, 0)}, {zoomed(3, 99), right, zoomed(3, 99)},
      {zoomed(2, 0), left, zoomed(1, 99)}, {zoomed(0, 0), left, zoomed(0, 0)},   {zoomed(1, 9), right, zoomed(1, 10)},
      {zoomed(1, 9), left, zoomed(1, 8)},  {zoomed(3, 0), left, zoomed(2, 99)},  {zoomed(2, 99), right, zoomed(3, 0)},
  };
  for (const Case& c : cases) {
    ViewState v = c.before;
    c.direction == left ? scroll_left(v) : scroll_right(v);
    EXPECT_EQ(describe(v), describe(c.after)) << describe(c.before) << (c.direction == left ? " left" : " right");
  }
}

// Zoom-in opens the section that holds the left mark, whatever block was on screen, and the
// mark's sample is then drawn in column mark - window start.
TEST(Zoom, InOpensTheSectionOfTheLeftMark) {
  // Mark 70000 lies 6000 samples into block 1; 6000 / 640 gives section 9, which starts at 64000 +
  // 9 * 640 = 69760. Mark 256000, the end of the four blocks, stays in the last section.
  struct Case {
    ViewState before;
    uint32_t left_mark;
    ViewState after;
    uint32_t window_start;
  } cases[] = {
      {whole(0), 0, zoomed(0, 0), 0},
      {whole(3), 70000, zoomed(1, 9), 69760},
      {whole(2), 158000, zoomed(2, 46), 157440},
      {whole(0), 256000, zoomed(3, 99), 255360},
      {whole(2), 639, zoomed(0, 0), 0},
      {whole(0), 63999, zoomed(0, 99), 63360},
      {whole(0), 64000, zoomed(1, 0), 64000},
      {whole(3), 255999, zoomed(3, 99), 255360},
  };
  for (const Case& c : cases) {
    ViewState v = c.before;
    toggle_zoom(v, c.left_mark);
    EXPECT_EQ(describe(v), describe(c.after)) << "left mark " << c.left_mark;
    EXPECT_EQ(window_start(v), c.window_start) << "left mark " << c.left_mark;
    // Mark 256000 would need column 640, one past the last.
    if (c.left_mark < 256000) {
      EXPECT_EQ(mark_offset_of_column(v, int16_t(c.left_mark - c.window_start)), c.left_mark);
    }
  }
}

TEST(Zoom, OutGoesBackToTheWholeBlockOnScreen) {
  // Mark 1000 lies in block 0, so the states in blocks 1 to 3 would expose a block taken from the
  // mark.
  for (ViewState before : {zoomed(0, 0), zoomed(1, 9), zoomed(2, 46), zoomed(3, 99)}) {
    ViewState v = before;
    toggle_zoom(v, 1000);  // the mark plays no part in zooming out
    EXPECT_EQ(describe(v), describe(whole(before.block))) << describe(before);
  }
}

}  // namespace
