/*
 * Moves the view by a block, or by a section when zoomed, and stops at both ends of the sample
 * area. Only the view changes; the next drawing shows it.
 */
#include "viewer/view_commands.h"

#include "viewer/sample_buffer.h"

void scroll_left(ViewState& v) {
  if (!v.zoom) {
    if (--v.block < 0) v.block = 0;
    return;
  }
  // Stepping back from block 2, section 0 leads to block 1, section 99.
  if (--v.section < 0) {
    if (v.block == 0) {
      v.section = 0;
    } else {
      --v.block;
      v.section = last_section;
    }
  }
}

void scroll_right(ViewState& v) {
  if (!v.zoom) {
    if (++v.block > last_block) v.block = last_block;
    return;
  }
  if (++v.section > last_section) {
    if (v.block == last_block) {
      v.section = last_section;
    } else {
      ++v.block;
      v.section = 0;
    }
  }
}

void toggle_zoom(ViewState& v, uint32_t left_mark) {
  if (v.zoom) {
    v.zoom = 0;
    v.column_step = whole_block_step;
    // window_start adds the section in either view, so a leftover one would shift the whole-block
    // view.
    v.section = 0;
    return;
  }
  v.zoom = 1;
  v.column_step = zoomed_step;
  uint32_t block = left_mark / block_bytes;
  // A mark at 256000 gives block 4, held to 3, and then section 100, held to 99. A mark at 70000
  // gives block 1, section 6000 / 640 = 9.
  if (block > uint32_t(last_block)) block = last_block;
  uint32_t section = (left_mark - block * block_bytes) / section_bytes;
  if (section > uint32_t(last_section)) section = last_section;
  v.block = int16_t(block);
  v.section = int16_t(section);
}
