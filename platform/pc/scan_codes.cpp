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
