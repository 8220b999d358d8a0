#include "platform/pc/scan_codes.h"

#include <cstring>

uint8_t scan_code_of_character(uint8_t character) {
  // Each row lists the unshifted and shifted characters of one key, then its scan code.
  struct KeyRow {
    const char* characters;
    uint8_t first_scan_code;
  };
  static const KeyRow rows[] = {
      {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02},  {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
  };
  if (character == ' ') return 0x39;
  if (character == '\r') return scan_enter;
  if (character == '\t') return scan_tab;
  if (character == 8) return scan_backspace;
  if (character == 27) return scan_esc;
  if (character >= 1 && character <= 26) {  // Ctrl-A..Ctrl-Z share the letter's key
    return scan_code_of_character(uint8_t('a' + character - 1));
  }
  for (const KeyRow& row : rows) {
    const char* at = character ? std::strchr(row.characters, character) : nullptr;
    if (at) return uint8_t(row.first_scan_code + (at - row.characters));
  }
  return 0;
}

uint8_t scan_code_with_shift(uint8_t plain_scan_code, KeyShift shift) {
  constexpr uint8_t function_keys = 10;
  constexpr uint8_t first_function_code[] = {scan_f1, 0x54, 0x5E, 0x68};  // by KeyShift
  if (plain_scan_code >= scan_f1 && plain_scan_code < scan_f1 + function_keys) {
    return uint8_t(first_function_code[int(shift)] + plain_scan_code - scan_f1);
  }
  // The cursor block: its code with Ctrl; with Shift it is the plain key, with Alt nothing.
  struct CursorKey {
    uint8_t plain, with_ctrl;
  };
  static const CursorKey cursor_keys[] = {
      {scan_home, 0x77}, {scan_up, 0},   {scan_page_up, 0x84},   {scan_left, 0x73}, {scan_right, 0x74},
      {scan_end, 0x75},  {scan_down, 0}, {scan_page_down, 0x76}, {scan_insert, 0},  {scan_delete, 0},
  };
  for (const CursorKey& key : cursor_keys) {
    if (key.plain != plain_scan_code) continue;
    switch (shift) {
      case KeyShift::none:
      case KeyShift::shift:
        return key.plain;
      case KeyShift::ctrl:
        return key.with_ctrl;
      case KeyShift::alt:
        return 0;
    }
  }
  return plain_scan_code;
}
