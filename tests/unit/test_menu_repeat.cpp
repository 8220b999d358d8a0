#include <gtest/gtest.h>

#include "platform/host/scripted/scripted_host.h"
#include "platform/pc/scan_codes.h"
#include "viewer/command_loop.h"
#include "viewer/view_state.h"

namespace {

constexpr uint16_t left_button = 1;

// With the machine's own drawing times a redraw of the trace takes about a tenth of a second, so
// a held menu button repeats its command at that pace: a click acts once, a hold pages steadily.
class MenuRepeat : public ::testing::Test {
 protected:
  void SetUp() override { script_start(machine_default_config()); }

  // Presses the left button at (x, y) from `from_ms` for `held_ms`, then quits a second later.
  static void press(int x, int y, uint64_t from_ms, uint64_t held_ms) {
    script_mouse(ms(from_ms), x, y, left_button);
    script_mouse(ms(from_ms + held_ms), x, y, 0);
    script_key(ms(from_ms + held_ms + 1000), scan_esc, 27);
  }
};

TEST_F(MenuRepeat, AShortClickOnZoomTogglesOnce) {
  press(200, 320, 500, 60);  // "<zoom>"
  run_sampler();
  EXPECT_EQ(view.zoom, 1);
}

TEST_F(MenuRepeat, HoldingTheRightArrowPagesAboutTenSectionsASecond) {
  script_typing(ms(300), "<");  // zoom in at the left mark: block 0, section 0
  press(560, 320, 800, 1000);   // "< ==> >"
  run_sampler();
  EXPECT_EQ(view.block, 0);
  EXPECT_GE(view.section, 6);
  EXPECT_LE(view.section, 16);
}

}  // namespace
