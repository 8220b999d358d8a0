/*
 * Keeps the key ring in emulated memory: a push moves the tail, a pop the head, and equal offsets
 * mean empty.
 */
#include "platform/pc/keyboard_buffer.h"

#include "platform/pc/bios_data_area.h"

namespace {

uint16_t next_slot(uint16_t offset) {
  offset += 2;
  return offset == bda_keyboard_buffer_end ? bda_keyboard_buffer_start : offset;
}

}  // namespace

bool keyboard_buffer_push(uint8_t scan_code, uint8_t character) {
  uint16_t tail = bda_keyboard_tail();
  uint16_t after = next_slot(tail);
  // One slot stays free, or a full ring would look empty: head 0x1E, tail 0x3C wraps to 0x1E and
  // is refused.
  if (after == bda_keyboard_head()) return false;
  bda_set_word(tail, uint16_t(scan_code << 8 | character));
  bda_set_word(bda_keyboard_tail_offset, after);
  return true;
}

bool keyboard_buffer_pop(uint16_t& key_word) {
  uint16_t head = bda_keyboard_head();
  if (head == bda_keyboard_tail()) return false;
  key_word = bda_word(head);
  bda_set_word(bda_keyboard_head_offset, next_slot(head));
  return true;
}

bool keyboard_buffer_empty() { return bda_keyboard_head() == bda_keyboard_tail(); }
