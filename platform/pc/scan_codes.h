// Scan codes of the PC keyboard (set 1, as the BIOS stores them) for the keys the hosts
// produce, and the scan code that goes with each printable character on a US layout.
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

// Shift states in the BIOS's order of precedence: Alt over Ctrl over Shift.
enum class KeyShift { none, shift, ctrl, alt };

// What the BIOS stores for an extended key held with a shift key, given the key's plain scan code:
// F1..F10 have codes of their own with Shift (0x54..0x5D), Ctrl (0x5E..0x67) and Alt
// (0x68..0x71); Ctrl gives Home, PgUp, Left, Right, End and PgDn theirs (0x77, 0x84, 0x73, 0x74,
// 0x75, 0x76); Shift leaves a cursor key as it is. 0 where the BIOS stores nothing (Alt with a
// cursor key, Ctrl with Up, Down, Ins or Del).
uint8_t scan_code_with_shift(uint8_t plain_scan_code, KeyShift shift);

// The scan code of the key that types `character`, or 0 when no US key does.
uint8_t scan_code_of_character(uint8_t character);
