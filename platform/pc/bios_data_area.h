// The BIOS data area at segment 0x40: the words the BIOS keeps for the keyboard and the
// printer ports. Models those fields only; the equipment word, video and timer fields are absent.
//
//   0040:0008  word  LPT1 base port      0040:001A  word  keyboard buffer head (offset in seg 40h)
//   0040:000A  word  LPT2 base port      0040:001C  word  keyboard buffer tail
//   0040:000C  word  LPT3 base port      0040:001E  16 words  keyboard buffer (15 keys usable)
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

constexpr uint32_t bda_linear = 0x400;
constexpr uint16_t bda_printer_base_offset = 0x08;
constexpr uint16_t bda_keyboard_head_offset = 0x1A;
constexpr uint16_t bda_keyboard_tail_offset = 0x1C;
constexpr uint16_t bda_keyboard_buffer_start = 0x1E;
constexpr uint16_t bda_keyboard_buffer_end = 0x3E;  // one past the last word

inline uint16_t bda_word(uint16_t offset) { return memory_read16(bda_linear + offset); }
inline void bda_set_word(uint16_t offset, uint16_t value) { memory_write16(bda_linear + offset, value); }

inline uint16_t bda_keyboard_head() { return bda_word(bda_keyboard_head_offset); }
inline uint16_t bda_keyboard_tail() { return bda_word(bda_keyboard_tail_offset); }
inline uint16_t bda_printer_base(int index) { return bda_word(uint16_t(bda_printer_base_offset + 2 * index)); }

// A 16-bit read of the BIOS data area by the system's own code, at its cost in time.
uint16_t bda_read_word(uint16_t offset);

// Sets the fields the BIOS would have set at boot.
void bda_reset();
