// The PC keyboard as the BIOS codes it: the keys (by their scan codes, set 1), the word the
// BIOS stores for each under Shift, Ctrl and Alt, and the key that types each US character.
#pragma once
#include <cstdint>

constexpr uint8_t scan_esc = 0x01;
constexpr uint8_t scan_backspace = 0x0E;
constexpr uint8_t scan_tab = 0x0F;
constexpr uint8_t scan_enter = 0x1C;
constexpr uint8_t scan_f1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t scan_home = 0x47;
constexpr uint8_t scan_up = 0x48;
constexpr uint8_t scan_page_up = 0x49;
constexpr uint8_t scan_left = 0x4B;
constexpr uint8_t scan_right = 0x4D;
constexpr uint8_t scan_end = 0x4F;
constexpr uint8_t scan_down = 0x50;
constexpr uint8_t scan_page_down = 0x51;
constexpr uint8_t scan_insert = 0x52;
constexpr uint8_t scan_delete = 0x53;

// A key is its scan code; the enhanced keyboard's grey keys, which the keyboard sends after an
// 0xE0, carry this mark: grey_key | scan_home is the grey Home, scan_home alone keypad 7.
constexpr uint16_t grey_key = 0xE000;

// Shift states in the BIOS's order of precedence: Alt over Ctrl over Shift.
enum class KeyShift { none, shift, ctrl, alt };

// The word (scan code high, character low) that the BIOS stores for `key` held with `shift`, as
// the program reads it with the keyboard service's plain read: 0 where it stores none, or one that
// only the enhanced keyboard's extended read returns (F11, F12, Alt-Esc, Ctrl-Up...). With Num
// Lock on, Shift and no Shift change places on the keypad.
uint16_t bios_key_word(uint16_t key, KeyShift shift, bool num_lock);

// The scan code of the key that types `character` on a US keyboard (Ctrl-A..Ctrl-Z on their
// letters), or 0 when none does.
uint8_t scan_code_of_character(uint8_t character);
