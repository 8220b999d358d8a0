/*
 * Drives get_command with scripted mouse and keyboard events and checks the code it returns, the
 * marks it moves and the status line it draws. Events are scheduled at virtual times first; the
 * call then runs the clock through them until a menu press or a key yields a code. The marks go in
 * as arguments and are changed in place, while the view and the mouse's presence are globals that
 * the fixture sets again before each test. Expected offsets follow from the view, so a test that
 * depends on them sets the view before the call.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/mouse_driver.h"
#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/scan_codes.h"
#include "screen_text.h"
#include "viewer/command_input.h"
#include "viewer/mouse.h"
#include "viewer/screen.h"
#include "viewer/view_state.h"

namespace {

// Button states are bit masks as the mouse driver reports them: bit 0 left, bit 1 right, bit 2
// middle. So 3 is left and right held together.
constexpr uint16_t button_both = 3;
constexpr uint16_t button_middle = 4;

// The screen and the mouse as start-up leaves them, the whole-block view of block 0 and the
// starting marks. Input is scheduled relative to `now`, the virtual time the test has reached.
class CommandInput : public ::testing::Test {
 protected:
  // 64000 is the end of block 0: 640 columns of 100 samples each.
  uint32_t left = 0, right = 64000;

  void SetUp() override { start(true); }

  // The order matters: whether a mouse is fitted must be settled before mouse_reset, whose result
  // decides mouse_present. The horizontal range goes to 640, one past the last column, so that a
  // mark can reach the very end of a window.
  void start(bool mouse_fitted) {
    script_start();
    script_mouse_fitted(mouse_fitted);
    mouse_present = mouse_reset() != 0 ? 1 : 0;
    mouse_set_range(mouse_axis_horizontal, 0, 640);
    mouse_set_range(mouse_axis_vertical, 0, 480);
    init_screen();
    view = {0, whole_block_step, 0, 0};
  }

  // Counts from the clock at the moment of the call, so a time needed again after get_command has
  // to be kept in a variable.
  static uint64_t at(uint64_t after_ms) { return machine.now_ticks + ms(after_ms); }

  // A press and release of `buttons` at (x, y), then the key 'k' to end the wait.
  int16_t click_then_key(int x, int y, uint16_t buttons) {
    // Getting 'k' back shows that the click itself produced no command, since a menu press would
    // have returned its own code 4 ms earlier.
    script_mouse(at(1), x, y, buttons);
    script_mouse(at(3), x, y, 0);
    script_key(at(5), 0x25, 'k');
    return get_command(left, right);
  }
};

// Items are 90 pixels wide, so the code is x / 90 rounded down: 359 gives 3, 360 gives 4, and 640
// still gives 7. The band takes rows 300 to 349.
TEST_F(CommandInput, LeftClickInTheMenuBandGivesTheItemUnderThePointer) {
  struct Case {
    int x, y;
    int16_t code;
  } cases[] = {
      {639, 320, 7}, {90, 300, 1},  {89, 349, 0},  {0, 300, 0},   {179, 320, 1},
      {180, 320, 2}, {359, 320, 3}, {360, 320, 4}, {449, 320, 4}, {450, 320, 5},
      {539, 320, 5}, {540, 320, 6}, {629, 320, 6}, {630, 320, 7}, {640, 349, 7},
  };
  for (const Case& c : cases) {
    script_mouse(at(1), c.x, c.y, button_left);
    EXPECT_EQ(get_command(left, right), c.code) << c.x << "," << c.y;
    // The click is taken at the press; let go before the next case.
    uint64_t release = at(1);
    // The clock has to pass the release before the next case schedules its press, or that case
    // would begin with the button still down.
    script_mouse(release, c.x, c.y, 0);
    while (machine.now_ticks <= release) machine_spend(1000);
  }
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(right, 64000u);
}

// The left button does nothing below row 349, and the right button does nothing from row 300 down,
// the menu band included.
TEST_F(CommandInput, PressesThatTakeNoCommandLeaveTheMarksAndWaitForAKey) {
  struct Case {
    uint16_t buttons;
    int x, y;
  } cases[] = {
      {button_left, 300, 350},  {button_left, 0, 479},    {button_right, 100, 300},
      {button_right, 100, 320}, {button_right, 100, 349}, {button_right, 100, 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(click_then_key(c.x, c.y, c.buttons), 'k') << c.buttons << " at " << c.x << "," << c.y;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(right, 64000u);
  }
}

// The offset is block * 64000 + section * 640 + x * column step. For block 1, section 60, x 5 at
// step 1 that is 64000 + 38400 + 5 = 102405. Row 299 is the last one that sets a mark.
TEST_F(CommandInput, PressAboveTheMenuBandSetsThatButtonsMarkToTheColumnsOffset) {
  struct Case {
    ViewState view;
    uint16_t buttons;
    int x, y;
    uint32_t left, right;
  } cases[] = {
      {{0, 100, 2, 0}, button_right, 100, 299, 0, 138000}, {{0, 100, 2, 0}, button_left, 300, 100, 158000, 64000},
      {{1, 1, 1, 60}, button_left, 5, 100, 102405, 64000}, {{1, 1, 3, 99}, button_left, 640, 10, 256000, 64000},
      {{1, 1, 3, 99}, button_right, 640, 10, 0, 256000},   {{0, 100, 3, 0}, button_right, 640, 0, 0, 256000},
      {{1, 1, 0, 52}, button_left, 0, 299, 33280, 64000},  {{0, 100, 1, 0}, button_left, 639, 0, 127900, 64000},
  };
  for (const Case& c : cases) {
    // get_command leaves its result in the marks, so each case puts back the starting values to
    // show that only the pressed button's mark moved.
    view = c.view;
    left = 0;
    right = 64000;
    EXPECT_EQ(click_then_key(c.x, c.y, c.buttons), 'k');
    EXPECT_EQ(left, c.left) << c.buttons << " at " << c.x << "," << c.y << " block " << c.view.block;
    EXPECT_EQ(right, c.right) << c.buttons << " at " << c.x << "," << c.y << " block " << c.view.block;
  }
}

// At 100 samples a column the right mark passes through 1000 and 5000 and ends at 10000.
TEST_F(CommandInput, HeldButtonDragsTheMarkUntilReleased) {
  script_mouse(at(1), 10, 100, button_right);
  script_mouse(at(3), 50, 120, button_right);
  script_mouse(at(5), 100, 200, button_right);
  script_mouse(at(7), 100, 200, 0);
  script_mouse(at(9), 300, 100, 0);  // moving without a button leaves the mark where it was let go
  script_key(at(11), 0x25, 'k');
  EXPECT_EQ(get_command(left, right), 'k');
  EXPECT_EQ(right, 10000u);
  EXPECT_EQ(left, 0u);
  // The last pass before the wait showed the final mark.
  EXPECT_EQ(screen_text(1, 3, 61), "Left:       0     Right:   10000     Block: 0    Section:   0");
}

TEST_F(CommandInput, KeyTypedWhileAButtonIsHeldInTheTraceWaitsForTheRelease) {
  script_mouse(at(1), 50, 100, button_left);
  script_key(at(3), 0x10, 'q');
  script_mouse(at(5), 80, 100, button_left);  // the mark still follows after the key came
  uint64_t release = at(7);
  script_mouse(release, 80, 100, 0);
  EXPECT_EQ(get_command(left, right), 'q');
  EXPECT_EQ(left, 8000u);
  EXPECT_GE(machine.now_ticks, release);
}

// Only a lone left or a lone right button counts. A left press at this spot would have put the
// left mark at 20000.
TEST_F(CommandInput, UnusableButtonStatesGiveTheNextKey) {
  for (uint16_t buttons : {button_both, button_middle, uint16_t(5), uint16_t(7)}) {
    script_mouse(at(1), 200, 100, buttons);
    script_typing(at(3), "Q");
    script_mouse(at(5), 200, 100, 0);
    EXPECT_EQ(get_command(left, right), 0x51) << "buttons " << buttons;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(right, 64000u);
  }
}

// A key with character 0 gives its scan code, others give their character. F1 and ';' therefore
// both return 0x3B, and a caller cannot tell them apart.
TEST_F(CommandInput, KeysGiveTheirCharacterOrTheScanCodeOfAnExtendedKey) {
  struct Case {
    uint8_t scan_code, character;
    int16_t code;
  } cases[] = {
      {scan_f1, 0, 0x3B},        {0x3C, 0, 0x3C},      {0x3D, 0, 0x3D},   {0x3E, 0, 0x3E},   {scan_page_up, 0, 0x49},
      {scan_page_down, 0, 0x51}, {scan_esc, 27, 0x1B}, {0x17, 'I', 0x49}, {0x10, 'Q', 0x51}, {0x1E, 1, 1},
      {0x27, ';', 0x3B},         {0x43, 0, 0x43},
  };
  for (const Case& c : cases) {
    script_key(at(1), c.scan_code, c.character);
    EXPECT_EQ(get_command(left, right), c.code) << "scan " << int(c.scan_code) << " character " << int(c.character);
  }
}

TEST_F(CommandInput, WithoutAMouseOnlyTheKeyboardCounts) {
  // Repeats the whole start-up that SetUp has already done, this time with mouse_reset finding no
  // mouse.
  start(false);
  EXPECT_EQ(mouse_present, 0);
  script_mouse(at(1), 100, 100, button_left);
  script_extended_key(at(3), scan_page_down);
  EXPECT_EQ(get_command(left, right), 0x51);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(right, 64000u);
}

// The marks are shown as they are, even with the left one beyond the right, as in the second case.
TEST_F(CommandInput, StatusLineShowsTheMarksBlockAndSection) {
  struct Case {
    uint32_t left, right;
    ViewState view;
    const char* text;
  } cases[] = {
      {0, 64000, {0, 100, 0, 0}, "Left:       0     Right:   64000     Block: 0    Section:   0"},
      {256000, 102405, {1, 1, 3, 99}, "Left:  256000     Right:  102405     Block: 3    Section:  99"},
      {7, 138000, {1, 1, 2, 5}, "Left:       7     Right:  138000     Block: 2    Section:   5"},
  };
  for (const Case& c : cases) {
    left = c.left;
    right = c.right;
    view = c.view;
    script_key(at(1), 0x25, 'k');
    get_command(left, right);
    EXPECT_EQ(screen_text(1, 3, 61), c.text);
  }
}

TEST_F(CommandInput, PointerShowsOnlyWhileWaiting) {
  EXPECT_FALSE(mouse_driver_pointer().visible);  // the labels' hide and show left it hidden
  script_key(at(1), 0x25, 'k');
  get_command(left, right);
  EXPECT_FALSE(mouse_driver_pointer().visible);
}

}  // namespace
