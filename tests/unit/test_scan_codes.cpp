#include <gtest/gtest.h>

#include "platform/pc/scan_codes.h"

// The words a PC's BIOS stores for keys under Shift, Ctrl and Alt, as the plain read returns
// them, 0 where it stores none: Shift-F3 must not record, nor Ctrl-F1 play, nor Ctrl-PgDn page,
// while Ctrl-2 is the 0 and 3 that records, Ctrl-[ the 27 that quits, and Alt-Esc, which only
// the extended read returns, nothing.
TEST(ScanCodes, ShiftKeysGiveTheBiosCodesOfTheirOwn) {
  using enum KeyShift;
  constexpr bool num_lock = true;
  constexpr uint16_t grey_home = grey_key | scan_home, grey_up = grey_key | scan_up;
  constexpr uint16_t grey_page_up = grey_key | scan_page_up, grey_page_down = grey_key | scan_page_down;
  struct Case {
    uint16_t key;
    KeyShift shift;
    bool num_lock;
    uint16_t word;
  } cases[] = {
      // the function keys
      {scan_f1, none, false, 0x3B00},
      {scan_f1 + 3, none, false, 0x3E00},
      {scan_f1, shift, false, 0x5400},
      {scan_f1 + 3, shift, false, 0x5700},
      {scan_f1, ctrl, false, 0x5E00},
      {scan_f1 + 3, ctrl, false, 0x6100},
      {scan_f1, alt, false, 0x6800},
      {scan_f1 + 3, alt, false, 0x6B00},
      {scan_f1 + 9, shift, false, 0x5D00},
      {scan_f1 + 9, ctrl, false, 0x6700},
      {scan_f1 + 9, alt, false, 0x7100},
      {0x57, none, false, 0},  // F11, which only the extended read returns
      // the grey cursor keys
      {grey_page_up, ctrl, false, 0x8400},
      {grey_page_down, ctrl, false, 0x7600},
      {grey_home, ctrl, false, 0x7700},
      {grey_key | scan_end, ctrl, false, 0x7500},
      {grey_key | scan_left, ctrl, false, 0x7300},
      {grey_key | scan_right, ctrl, false, 0x7400},
      {grey_up, ctrl, false, 0},
      {grey_page_up, shift, false, 0x4900},
      {grey_page_down, none, false, 0x5100},
      {grey_home, shift, num_lock, 0x4700},
      {grey_page_up, alt, false, 0},
      {grey_key | scan_delete, ctrl, false, 0},
      // the keypad: Num Lock trades its digits and cursor keys, Ctrl and Alt keep to theirs
      {scan_home, none, false, 0x4700},
      {scan_home, shift, false, 0x4737},
      {scan_home, none, num_lock, 0x4737},
      {scan_home, shift, num_lock, 0x4700},
      {scan_page_down, ctrl, num_lock, 0x7600},
      {scan_page_up, alt, false, 0},
      {0x4C, none, false, 0},  // 5 without Num Lock
      {0x4C, none, num_lock, 0x4C35},
      {0x4A, shift, num_lock, 0x4A2D},
      {grey_key | scan_enter, ctrl, false, 0x1C0A},
      {grey_key | 0x35, none, false, 0x352F},
      // Esc, Backspace, Tab and Enter
      {scan_esc, none, false, 0x011B},
      {scan_esc, shift, false, 0x011B},
      {scan_esc, ctrl, false, 0x011B},
      {scan_esc, alt, false, 0},
      {scan_backspace, shift, false, 0x0E08},
      {scan_backspace, ctrl, false, 0x0E7F},
      {scan_backspace, alt, false, 0},
      {scan_tab, none, false, 0x0F09},
      {scan_tab, shift, false, 0x0F00},
      {scan_tab, ctrl, false, 0},
      {scan_enter, shift, false, 0x1C0D},
      {scan_enter, ctrl, false, 0x1C0A},
      {scan_enter, alt, false, 0},
      // the typing keys
      {0x03, ctrl, false, 0x0300},  // 2
      {0x07, ctrl, false, 0x071E},  // 6
      {0x0C, ctrl, false, 0x0C1F},  // -
      {0x02, ctrl, false, 0},       // 1
      {0x0D, ctrl, false, 0},       // =
      {0x1A, ctrl, false, 0x1A1B},  // [
      {0x1B, ctrl, false, 0x1B1D},  // ]
      {0x2B, ctrl, false, 0x2B1C},  // backslash
      {0x27, ctrl, false, 0},       // ;
      {0x10, ctrl, false, 0x1011},  // q
      {0x32, ctrl, false, 0x320D},  // m
      {0x10, alt, false, 0x1000},
      {0x2C, alt, false, 0x2C00},  // z
      {0x02, alt, false, 0x7800},
      {0x0B, alt, false, 0x8100},  // 0
      {0x0D, alt, false, 0x8300},
      {0x27, alt, false, 0},
      {0x1A, alt, false, 0},
      {0x35, alt, false, 0},  // /
      {0x39, ctrl, false, 0x3920},
      {0x39, alt, false, 0x3920},
      {0x17, shift, false, 0x1749},            // I
      {0x29, shift, false, 0x297E},            // ~
      {grey_key | 0x37, ctrl, false, 0x7200},  // Print Screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bios_key_word(c.key, c.shift, c.num_lock), c.word)
        << std::hex << "key " << c.key << " shift " << int(c.shift) << " num lock " << c.num_lock;
  }
}
