#include <gtest/gtest.h>

#include "platform/pc/scan_codes.h"

// The codes a PC's BIOS stores for the extended keys under Shift, Ctrl and Alt, none of which is
// the plain key's: Shift-F3 must not record, nor Ctrl-F1 play, nor Ctrl-PgDn page.
TEST(ScanCodes, ShiftKeysGiveTheBiosCodesOfTheirOwn) {
  struct Case {
    uint8_t plain;
    KeyShift shift;
    uint8_t stored;
  } cases[] = {
      {scan_f1, KeyShift::none, 0x3B},        {scan_f1 + 3, KeyShift::none, 0x3E},
      {scan_f1, KeyShift::shift, 0x54},       {scan_f1 + 3, KeyShift::shift, 0x57},
      {scan_f1, KeyShift::ctrl, 0x5E},        {scan_f1 + 3, KeyShift::ctrl, 0x61},
      {scan_f1, KeyShift::alt, 0x68},         {scan_f1 + 3, KeyShift::alt, 0x6B},
      {scan_f1 + 9, KeyShift::shift, 0x5D},   {scan_f1 + 9, KeyShift::ctrl, 0x67},
      {scan_f1 + 9, KeyShift::alt, 0x71},     {scan_page_up, KeyShift::ctrl, 0x84},
      {scan_page_down, KeyShift::ctrl, 0x76}, {scan_home, KeyShift::ctrl, 0x77},
      {scan_end, KeyShift::ctrl, 0x75},       {scan_left, KeyShift::ctrl, 0x73},
      {scan_right, KeyShift::ctrl, 0x74},     {scan_up, KeyShift::ctrl, 0},
      {scan_page_up, KeyShift::shift, 0x49},  {scan_page_down, KeyShift::none, 0x51},
      {scan_page_up, KeyShift::alt, 0},       {scan_delete, KeyShift::ctrl, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan_code_with_shift(c.plain, c.shift), c.stored) << int(c.plain) << " shift " << int(c.shift);
  }
}
